#pragma once
// The AI smoke spectator's reading of a snapshot: what the director is shown, its report every
// 300 ticks, and the statistics with the stuck-unit warnings every minute of play. Pure: the
// frame's step (app/gates/director_step.cpp) pushes, prints and asks for pictures.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera_director.h"
#include "geo/sphere.h"
#include "simulation/snapshot.h"

namespace vesk::app {

inline constexpr uint64_t DIRECTOR_REPORT_TICKS = 300;
inline constexpr uint64_t SMOKE_REPORT_TICKS = 1800;  // one minute of play
inline constexpr size_t STALL_LINES_PER_CHECK = 8;
inline constexpr float SHOT_NOTICE_SECONDS = 4.0f;

// What the spectator keeps between frames besides the director itself.
struct SpectatorMemory {
    uint64_t director_report_tick = 0;
    uint64_t smoke_report_tick = 0;
    // Per unit: minute checks in a row spent waiting for orders, and its direction at the last check.
    std::vector<uint16_t> idle_checks;
    std::vector<DVec3> last_positions;
};

// The director's four lists and the commander's camera focus, from the snapshot.
DirectorInputs director_inputs(const WorldSnapshot& snap);

// The report line when 300 ticks passed since the last one (then remembered, with the
// director's focus as the next report's reference); none otherwise.
std::optional<std::string> director_report(CameraDirector& d, SpectatorMemory& m, uint64_t tick,
                                           const DirectorInputs& in);

// "<folder>/dir_<tick / 300, six digits>.png".
std::string director_shot_path(std::string_view folder, uint64_t tick);

// When a minute of play passed since the last one: the statistics line, then at most eight
// stuck-unit warnings; empty otherwise.
std::vector<std::string> smoke_report(SpectatorMemory& m, const WorldSnapshot& snap);

// What one spectator frame asks of the application, in this order: the shot's announcement as
// the status notice, the camera's new focus and altitude, the lines for standard error, the picture.
struct SpectatorFrame {
    std::optional<std::string_view> notice;
    std::optional<DirectorShot> shot;
    std::vector<std::string> lines;
    std::optional<std::string> picture;
};

// One frame of the spectator over the snapshot; `shot_folder` is VESK_DIRSHOTS when set.
SpectatorFrame spectator_frame(CameraDirector& d, SpectatorMemory& m, const WorldSnapshot& snap, float dt,
                               const std::optional<std::string>& shot_folder);

}  // namespace vesk::app

#pragma once
// The spectator's director: while two AI commanders play, it picks shots of places worth
// watching (sites, fights, colonies, busy units, an overview), circles each slowly and eases
// the altitude over the shot. It only proposes a focus and an altitude; the frame turns them
// into camera commands.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "geo/sphere.h"

namespace vesk {

enum class ShotKind : uint8_t { PushIn = 0, Battle = 1, Orbit = 2, Follow = 3, Establish = 4 };

struct ShotSpec {
    double orbit_speed;    // rad/s
    double radius_factor;  // circle radius per metre of altitude
    double start_alt_m;
    double end_alt_m;
    float length_s;
    std::string_view status;
};

const ShotSpec& shot_spec(ShotKind kind);
std::string_view shot_name(ShotKind kind);

inline constexpr double DIRECTOR_MIN_ALT_M = 60.0;
inline constexpr double DIRECTOR_MAX_ALT_M = 20'000.0;
inline constexpr size_t DIRECTOR_MAX_WORKERS = 32;

struct CameraDirector {
    std::optional<DVec3> last_subject;
    DVec3 focus{0.0, 0.0, 1.0};
    double altitude = 600.0;  // smoothed, not clamped
    DVec3 anchor{0.0, 0.0, 1.0};
    double orbit_angle = 0.0;
    DVec3 logged_focus{0.0, 0.0, 1.0};  // the frame's report only
    float shot_timer = 0.0f;
    float shot_duration = 10.0f;
    uint32_t shot_count = 0;
    uint32_t announced_count = UINT32_MAX;  // the frame's announcement only
    bool initialised = false;
    ShotKind kind = ShotKind::Establish;
};

struct DirectorInputs {
    std::optional<DVec3> subject;  // where the watched commander's camera looks
    std::vector<DVec3> sites;
    std::vector<DVec3> battles;
    std::vector<DVec3> colonies;
    std::vector<DVec3> workers;  // at most DIRECTOR_MAX_WORKERS
};

struct DirectorShot {
    DVec3 focus;
    double altitude_m;
};

// One frame of the director; none only while it has found nothing to start from.
std::optional<DirectorShot> camera_director_step(CameraDirector& d, float dt, const DirectorInputs& in);

}  // namespace vesk

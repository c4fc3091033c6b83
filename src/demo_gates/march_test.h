#pragma once
// MARCHTEST: 3000 units spawned with the "+1000" control march over open ground, or through
// the scripted enemy base, and a picture is taken every 2.5 s of the march (in the world's time).

#include <optional>
#include <string>

#include "demo_gates/army_spawn.h"
#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

inline constexpr float MARCH_PLAY_AFTER_S = 0.5f;
inline constexpr uint32_t MARCH_CLICKS = 3;
inline constexpr float MARCH_MOVE_AFTER_S = 2.0f;
inline constexpr float MARCH_FRAME_EVERY_S = 2.5f;
// The same 2.5 s in the world's ticks: the series follows the march, which runs on the world's
// thread however slow the frames are.
inline constexpr auto MARCH_FRAME_EVERY_TICKS = static_cast<uint64_t>(MARCH_FRAME_EVERY_S * WORLD_TICKS_PER_S);
inline constexpr uint32_t MARCH_OPEN_FRAMES = 18;
inline constexpr uint32_t MARCH_BASE_FRAMES = 26;
inline constexpr double MARCH_BASE_OFFSET_M = 400.0;
inline constexpr double MARCH_OPEN_OFFSET_M = 500.0;
inline constexpr double MARCH_OPEN_FURTHER_M = 1000.0;
inline constexpr double MARCH_SPAWN_ALT_M = 600.0;
inline constexpr double MARCH_BASE_ALT_M = 650.0;

struct MarchPoints {
    DVec3 camera;  // where the army is spawned
    DVec3 target;  // where it marches
};

// x moved `metres` along the unit tangent t: normalise(x + (metres/R)·t).
DVec3 moved_along(const DVec3& x, const DVec3& t, double metres);
// Through the base: the camera 400 m from the base on the focus's side, the target 400 m
// beyond it. Open ground: the camera 500 m from the focus directly away from the base (east
// without one), the target a further 1000 m away from the focus.
MarchPoints march_points(bool through_base, const DVec3& focus, const std::optional<DVec3>& base);
// "march_open_07.png", "march_base_25.png".
std::string march_picture_name(bool through_base, uint32_t index);

void march_step(MarchGate& g, GatePort& port, const ArmyView& view);

}  // namespace vesk::demo_gates

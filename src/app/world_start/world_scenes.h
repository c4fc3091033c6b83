#pragma once
// The demo scenes world start stages on the freshly installed world, before the gate worlds:
// the unit-scale scene, the building showcase, the hopper poses and the construction site.
// They write the world directly and move the camera, so the first snapshot already shows them.

#include <optional>

#include "geo/sphere.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

// The "fly" scene arms the hopper demo: from home to far after this delay.
inline constexpr float HOP_DEMO_DELAY_S = 5.0f;

inline constexpr double FLY_FAR_RAD = 0.05900575306092344;  // 200 km of ground

// Each scene whose switch is set, in order; none in a network match or without a world.
void stage_world_scenes(AppState& s);

}  // namespace vesk::app

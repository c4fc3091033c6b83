#pragma once
// Every frame in first person or the cockpit: the camera flights in and out, the exits when
// the avatar dies or the hopper leaves manual flight, and the held keys, sticks and look
// deltas turned into AvatarCtl and HopperCtl (sent only when something changed).

#include "app/app_state.h"
#include "simulation/snapshot.h"

namespace vesk::app {

inline constexpr float FLY_IN_S = 1.2f;
inline constexpr float FLY_BACK_S = 1.0f;
inline constexpr float MOUSE_LOOK_GAIN = -0.0025f;
inline constexpr float COCKPIT_FOV = 1.2217305f;

// The smoothstep of every flight.
float smooth_step(float x);
// The cockpit's look direction offsets of a view: yaw and pitch in radians.
std::pair<float, float> cockpit_view_offset(CockpitView v);

void first_person_frame(AppState& s, const WorldSnapshot& snap, float dt);
void cockpit_frame(AppState& s, const WorldSnapshot& snap, float dt);

}  // namespace vesk::app

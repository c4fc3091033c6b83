#pragma once
// Hoppers flown from the cockpit: a small rocket model over the sphere (main engine,
// vertical thrusters with a hover assist, gravity, thin air, fuel by mass flow), the
// autolander, the touchdown verdict, and wrecks tipping over.

#include "world/records.h"

namespace vesk {
struct Simulation;

namespace simulation {

inline constexpr double COCKPIT_PITCH_LIMIT = 1.553;  // rad, about 89°
inline constexpr double GRAVITY_M_S2 = 3.71;
inline constexpr double COCKPIT_SPEED_LIMIT_M_S = 2000.0;

// Every hopper in ManualFlight advances dt (pilot or autolander, then touchdown), then every
// wreck tips further over.
void run_cockpit_flight(Simulation& sim, float dt);

// The ship has reached the ground with its velocity and nose as they are: a soft touchdown
// parks it (on a pad or in the open), a hard one makes it a wreck.
void touch_down(const Simulation& sim, Hopper& h);

}  // namespace simulation
}  // namespace vesk

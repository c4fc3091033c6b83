#pragma once
// The hopper cockpit gate in its three forms: the plain flight by hand (HOPFP), the flight on
// a nearly empty tank with the cockpit's own controls (HOPFP_F4) and the two side views on
// the ground (ROCKGROUND). One step per frame, through the port only.

#include <optional>
#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

inline constexpr float HOPPER_TANK_KG = 7600.0f;
// 15 % of the tank: below it the cockpit warns of low fuel.
inline constexpr float LOW_FUEL_KG = 1140.0f;
inline constexpr float FULL_TANK_MIN_KG = 7590.0f;

// Why the tank found at the start does not suit the variant; none when it does.
std::optional<std::string> hop_fp_fuel_problem(HopFpVariant variant, float fuel_kg);
// The camera checks (inclusive bounds): in the cockpit on the pad, in flight, after the exit.
bool cockpit_camera_on_ground(double camera_m);
bool cockpit_camera_in_flight(double camera_m, double hopper_alt_m);
bool top_down_camera_back(double camera_m);

// One frame of the gate. `engine_gain` is the hopper engine loop's current gain this frame.
void hop_fp_step(HopFpGate& g, GatePort& port, float dt, float engine_gain);

}  // namespace vesk::demo_gates

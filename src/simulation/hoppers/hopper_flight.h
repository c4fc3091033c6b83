#pragma once
// Hopper flight outside the cockpit: what a launch needs and plans, the automatic hop along
// a great circle, its arrival on a pad or in the wild, and the crew that tows a hopper
// standing off a pad back onto the nearest pad.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "geo/sphere.h"

namespace vesk {
struct Simulation;

namespace simulation {

// Hops shorter than this are ignored.
inline constexpr double HOPPER_MIN_HOP_KM = 1.0;
// A pad within this chord of the hopper is the one it stands on.
inline constexpr double HOPPER_ON_PAD_M = 30.0;
inline constexpr double TOW_PAD_REACH_M = 800.0;
inline constexpr double TOW_RECRUIT_REACH_M = 900.0;
inline constexpr size_t TOW_CREW = 5;

// Propellant a launch over distance_km needs, in single precision: sqrt(d / 10,600) of a
// full tank, the whole tank from 10,600 km on.
float launch_fuel_need(double distance_km);
// Planned duration of an automatic hop over distance_km.
double launch_duration_s(double distance_km);
// Altitude at mid-flight of a hop over arc_m metres: a quarter of the arc, at most 400 km.
double hop_lift_m(double arc_m);

// The first Operational landing pad of the side of `faction` within 30 m chord of p.
std::optional<size_t> pad_under(const Simulation& sim, uint8_t faction, const DVec3& p);

// Every hopper in AutoFlight advances dt along its arc and lands when its time is up.
void run_hopper_flight(Simulation& sim, float dt);
// Every hopper OffPad recruits and places its crew and, with five in place, is pushed
// toward the nearest own pad within 800 m.
void run_hopper_towing(Simulation& sim, float dt);

}  // namespace simulation
}  // namespace vesk

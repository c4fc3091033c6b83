#pragma once
// Unit locomotion helpers that need no world: the arc–circle test and the slots of the step
// counters that locomotion and path planning add to. The per-unit primitives themselves are
// members of Simulation (section "Locomotion and group moves" of simulation.h).

#include <cstddef>

#include <glm/geometric.hpp>

#include "geo/sphere.h"

namespace vesk {

// Slots of Simulation::stats.
inline constexpr size_t STAT_PATH_TESTS = 0;        // straight paths tested against circles
inline constexpr size_t STAT_PATH_CIRCLES = 1;      // circles tested in those path tests
inline constexpr size_t STAT_STEER_CIRCLES = 2;     // contact circles examined by steering
inline constexpr size_t STAT_PUSH_CIRCLES = 3;      // contact circles examined by push passes
inline constexpr size_t STAT_NEIGHBOURS = 4;        // neighbours examined by separation
inline constexpr size_t STAT_DESTINATION_SWAPS = 5;
inline constexpr size_t STAT_YIELD_STOPS = 6;

// Squared chord within which an obstacle centre counts as the docking port's own building
// (0.2 m).
inline constexpr double PORT_EXEMPT_CHORD_SQ = 3.4816788942866765e-15;

namespace simulation {

// True when x lies within the angle r of the great-circle arc from a to b (of a's
// neighbourhood when a and b coincide or are opposite).
bool near_arc(const DVec3& a, const DVec3& b, const DVec3& x, double r);

// Squared chord |a − b|². Inline: the step calls it for every neighbour pair.
inline double chord_sq(const DVec3& a, const DVec3& b) {
    const DVec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace simulation
}  // namespace vesk

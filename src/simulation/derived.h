#pragma once
// Derived-state refresh: the tables that follow from the buildings (power,
// hoppers on pads, building obstacles, the per-side lists, colony ids, the port table),
// recomputed by Simulation::refresh_derived after every structural change. The operations
// are Simulation members declared in simulation.h; this header holds their constants.

#include <cstdint>

namespace vesk::simulation {

// Squared chord (about 280 m) within which a listed point makes a unit rebuild its contacts.
inline constexpr double CONTACT_REFRESH_CHORD_SQ = 6.824090632801886e-9;
// Great-circle angle (0.5 m) within which a build site keeps its units across set_build_sites.
inline constexpr double BUILD_SITE_MATCH_ANGLE = 1.475143826523086e-7;
// Chord within which a workshop hands its stocks to the new list's entry.
inline constexpr double WORKSHOP_MATCH_CHORD = 1e-6;
// Store capacity each powered, Operational Warehouse adds.
inline constexpr float WAREHOUSE_CAPACITY_EACH = 1000.0f;
// Frame radius set_workshops gives a workshop (refresh_derived then writes the buildings' own).
inline constexpr double WORKSHOP_FRAME_RADIUS_M = 7.0;

}  // namespace vesk::simulation

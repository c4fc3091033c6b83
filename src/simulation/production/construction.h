#pragma once
// Construction sites in the step: one builder unit per site of a side's build_sites list,
// walked to the site and parked on a stand point, and the progress of every attended site
// until its building is Operational (a finished main base founds a colony). The phases are
// Simulation::assign_builders and Simulation::advance_construction; these are their constants.

namespace vesk::simulation {

// Reach beyond the building radius within which a builder attends its site (metres).
inline constexpr double BUILDER_REACH_M = 4.5;
// Distance of the stand points beyond the building radius (metres).
inline constexpr double STAND_RING_M = 2.4;
// Radius of a site that has no building under construction to pair with (metres).
inline constexpr double BARE_SITE_RADIUS_M = 6.0;
// Squared chord (about 1.7 m) within which a builder counts as standing on its stand point.
inline constexpr double STAND_ARRIVED_CHORD_SQ = 2.5155130011221234e-13;
// Builders farther than this from the site keep to units of the site's own colony (metres).
inline constexpr double HOME_COLONY_FREE_M = 60.0;
// Units within this ground distance of a finished main base join its new colony (metres).
inline constexpr double COLONY_FOUNDING_M = 200.0;
// The step of the stand angle per sixth of the build (radians).
inline constexpr double STAND_PHASE_STEP = 2.399963;
}  // namespace vesk::simulation

#pragma once
// The colony economy phase: energy and its boost, regolith and metal caps, the workshops'
// conversion, the side-level queue and the unit factories, and the extractors' draining of
// their deposits. New units leave a factory gate for a formation place at its rally point.

#include <cstddef>
#include <cstdint>

#include "geo/sphere.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// The production boost (1 to 1.5) of an energy supply and demand.
float energy_boost(float produce, float consume);

// The formation place of the n-th unit of a factory: rows of six 3.4 m apart starting on the
// rally and moving away from the gate, or (spread) a sunflower spiral around the rally.
DVec3 factory_formation_target(const DVec3& gate, const DVec3& rally, uint32_t n, bool spread);

// Makes one unit of the side at the gate walking to its formation place; counts it.
void spawn_at_factory(Simulation& sim, size_t side, const DVec3& gate, const DVec3& rally, bool spread);

// One economy pass for side 0, then side 1.
void run_colony_economy(Simulation& sim, float dt);

}  // namespace vesk::simulation

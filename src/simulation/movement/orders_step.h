#pragma once
// Unit orders inside the step: group bookkeeping, destination swaps, the positions kept
// before the loop, and the unit loop that walks, chases and fires.

#include <cstdint>
#include <vector>

#include "geo/sphere.h"

namespace vesk {
struct Simulation;

namespace simulation {

void run_group_bookkeeping(Simulation& sim);
void run_group_swaps(Simulation& sim);
void run_save_positions(Simulation& sim);
void run_unit_loop(Simulation& sim, float dt);

}  // namespace simulation
}  // namespace vesk

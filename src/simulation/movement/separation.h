#pragma once
// After the unit loop: walking intensity, the targeted flags and headings (facing), and the
// two passes that push overlapping units apart (separation).

namespace vesk {
struct Simulation;

namespace simulation {

void run_facing(Simulation& sim, float dt);
void run_separation(Simulation& sim);

}  // namespace simulation
}  // namespace vesk

// The unit phases of the step, from the group bookkeeping to the enemy waves.

#include "simulation/simulation.h"

namespace vesk {

void Simulation::phase_group_bookkeeping() {
    // Group moves: members that arrived or left are dropped, finished groups end.
}

void Simulation::phase_group_swaps() {
    // Units of a group trade destinations when that shortens both walks; one in ten per step.
}

void Simulation::phase_save_positions() {
    // Positions before the unit loop are kept; damage accumulators start at zero.
}

void Simulation::phase_unit_loop(float dt) {
    (void)dt;
    // Every unit's orders, chasing, avatar control, laser fire and walking.
}

void Simulation::phase_damage() {
    // Damage taken this step is applied; destroyed buildings are removed.
}

void Simulation::phase_facing(float dt) {
    (void)dt;
    // Walking intensity eased, targeted units flagged, headings turned toward the motion.
}

void Simulation::phase_separation() {
    // Two passes push overlapping units apart.
}

void Simulation::phase_colony_economy(float dt) {
    (void)dt;
    // Buildings produce and consume; factories turn metal into units.
}

void Simulation::phase_enemy_waves() {
    // The scripted enemy spawns its waves and sends them to attack.
}

}  // namespace vesk

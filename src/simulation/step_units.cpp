// The unit phases of the step, from the group bookkeeping to the enemy waves.

#include "simulation/production/colony_economy.h"
#include "simulation/movement/combat.h"
#include "simulation/movement/orders_step.h"
#include "simulation/movement/separation.h"
#include "simulation/simulation.h"

namespace vesk {

void Simulation::phase_group_bookkeeping() { simulation::run_group_bookkeeping(*this); }

void Simulation::phase_group_swaps() { simulation::run_group_swaps(*this); }

void Simulation::phase_save_positions() { simulation::run_save_positions(*this); }

void Simulation::phase_unit_loop(float dt) { simulation::run_unit_loop(*this, dt); }

void Simulation::phase_damage() { simulation::apply_damage(*this); }

void Simulation::phase_facing(float dt) { simulation::run_facing(*this, dt); }

void Simulation::phase_separation() { simulation::run_separation(*this); }

void Simulation::phase_colony_economy(float dt) {
    // Buildings produce and consume; factories turn metal into units.
    simulation::run_colony_economy(*this, dt);
}

void Simulation::phase_enemy_waves() { run_enemy_waves(); }

}  // namespace vesk

// The colony and job phases of the step: colony management with its two chores, store
// synchronisation, the jobs step, the miners' drive, builders, the scripted enemy's base and
// construction.

#include "simulation/logistics/colony_management.h"
#include "simulation/logistics/miners.h"
#include "simulation/simulation.h"
#include "simulation/logistics/store_sync.h"

namespace vesk {
namespace {

constexpr float STEP_COLONY_LOAD_PRESENT = 0.001f;
constexpr float BASE_WATER_STORE = 230.0f;

bool has_no_task(const UnitColumns& u, size_t i) {
    return u.gather_deposit[i] < 0 && u.workshop_shift[i] < 0 && u.fuel_slot[i] < 0 && u.isru_from[i] == -1 &&
           u.build_site[i] < 0 && u.group[i] == 0 && u.has_move[i] == 0 && u.exiting[i] == 0 &&
           u.avatar[i] == 0 && u.aboard[i] == 0;
}

}  // namespace

void Simulation::phase_colony_management() {
    // The colony operations run here first, in this order: side 0's hauling plan and work;
    // with a second side, its idle roles, work, hauling, parking (wide rings) and every 300
    // ticks its rebalancing; side 0 with a commander the same, without one only parking
    // (near rings) from tick 300 every 150 ticks.
    simulation::plan_hauling(*this, 0);
    simulation::assign_colony_work(*this, 0);
    if (second_side_active != 0) {
        simulation::clear_idle_roles(*this, 1);
        simulation::assign_colony_work(*this, 1);
        simulation::plan_hauling(*this, 1);
        simulation::park_idle_units(*this, 1, true);
        if (tick % 300 == 0) simulation::rebalance_colonies(*this, 1);
    }
    if (ai_commanders[0].has_value()) {
        simulation::clear_idle_roles(*this, 0);
        simulation::assign_colony_work(*this, 0);
        simulation::plan_hauling(*this, 0);
        simulation::park_idle_units(*this, 0, true);
        if (tick % 300 == 0) simulation::rebalance_colonies(*this, 0);
    } else if (tick >= 300 && tick % 150 == 0) {
        simulation::park_idle_units(*this, 0, false);
    }

    // Ice stop: miners carrying ice to a side whose water stores are full drop it.
    for (size_t u = 0; u < units.size(); u++) {
        if (!units.live(u) || units.load[u] <= STEP_COLONY_LOAD_PRESENT) continue;
        const int32_t d = units.gather_deposit[u];
        if (d < 0 || static_cast<size_t>(d) >= deposits.size() || deposits[d].kind != DepositKind::Ice) continue;
        const FactionState& side = factions[side_index(units.faction[u])];
        if (side.resources.water < BASE_WATER_STORE + side.warehouse_capacity - STEP_COLONY_LOAD_PRESENT) continue;
        clear_unit_task(u);
        units.load[u] = 0.0f;
        units.load_full[u] = 0;
    }
    // Loose loads: a unit left holding a load without any task delivers it.
    for (size_t u = 0; u < units.size(); u++) {
        if (!units.live(u) || units.load[u] <= STEP_COLONY_LOAD_PRESENT || !has_no_task(units, u)) continue;
        deliver_load(u);
        units.load_full[u] = 0;
    }
}

void Simulation::phase_store_sync() {
    // Colony stores and the side totals are brought into agreement.
    simulation::sync_stores(*this);
}

void Simulation::phase_jobs() {
    jobs_step();
}

void Simulation::phase_miners_drive(float dt) {
    // Gatherers walk to their deposits and ports, dig, load and unload.
    simulation::drive_miners(*this, dt);
}

void Simulation::phase_builder_assignment() { assign_builders(); }

void Simulation::phase_scripted_enemy() { run_enemy_script(); }

void Simulation::phase_construction(float dt) { advance_construction(dt); }

}  // namespace vesk

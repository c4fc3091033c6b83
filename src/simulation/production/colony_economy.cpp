// Colony economy and factory output.

#include "simulation/production/colony_economy.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/production/power.h"
#include "simulation/simulation.h"
#include "world/building_frame.h"

namespace vesk::simulation {
namespace {

// Advances both sides' production by one step, with one boost per side taken from its energy
// balance. Workshops turn regolith into metal, then the side queue and the unit factories spend
// the same factory_metal, the queue drawing first. Both create units through spawn_at_factory,
// whose running spawn_count selects the formation place. Extraction comes last, moving deposit
// contents into building stores and recording what is left under the deposit's cell.
constexpr float UNIT_METAL = 20.0f;
// In units per second, so one unit a minute at boost 1; it stands in when a rate or period is not
// positive.
constexpr float DEFAULT_RATE = 1.0f / 60.0f;
constexpr double COLONY_ECONOMY_GOLDEN_ANGLE = 2.399963229728653;
constexpr double FORMATION_STEP_M = 3.4;
constexpr double SPAWN_DISC_M = 2.5;

// Stored by cell rather than by list index, so ensure_deposit_at can restore the amount when the
// cell enters the list again.
void record_depletion(Simulation& sim, const Deposit& d) {
    sim.depleted_cells[d.cell] = DepletedCell{d.amount, sim.tick};
}

void run_workshops(FactionState& f, float boost, float dt) {
    for (size_t i = 0; i < f.workshop_enabled.size() && i < f.workshop_regolith.size(); i++) {
        // The negated comparison also skips a store that is NaN.
        if (f.workshop_enabled[i] != 1 || !(f.workshop_regolith[i] > 0.0f)) continue;
        // Regolith drains at 1.5 per second before boost, capped by the stock so it cannot go
        // negative. Boost 1.2 and a 0.1 s step take 0.18.
        const float take = std::min(1.5f * boost * dt, f.workshop_regolith[i]);
        f.workshop_regolith[i] -= take;
        if (i < f.workshop_metal.size()) f.workshop_metal[i] += take;
        if (i < f.workshop_cycle.size()) {
            // Only the fraction is kept, one turn per 8 units converted: 0.95 plus 0.8 * 0.125
            // gives 1.05 and is stored as 0.05.
            const float x = f.workshop_cycle[i] + take * 0.125f;
            f.workshop_cycle[i] = x - std::floor(x);
        }
    }
}

void run_side_queue(Simulation& sim, size_t side, float boost, float dt) {
    FactionState& f = sim.factions[side];
    if (f.factory_queue == 0 || f.factory_metal < UNIT_METAL) {
        // Progress is held just below a finished unit while orders or metal are lacking, so the
        // wait does not pile up several units.
        f.factory_progress = std::min(f.factory_progress, 0.999f);
        return;
    }
    f.factory_progress += (f.tessarin_rate > 0.0f ? f.tessarin_rate : DEFAULT_RATE) * boost * dt;
    uint32_t due = 0;
    // A long step may finish several units, each paid separately: progress 2.3, metal 45 and queue
    // 5 make two, leaving 0.3, 5 and 3.
    while (f.factory_progress >= 1.0f && f.factory_metal >= UNIT_METAL && f.factory_queue > 0) {
        f.factory_progress -= 1.0f;
        f.factory_metal -= UNIT_METAL;
        f.factory_queue -= 1;
        due++;
    }
    for (uint32_t k = 0; k < due; k++) {
        DVec3 gate = f.order_gate;
        DVec3 rally = f.order_rally;
        uint8_t spread = f.order_spread;
        // Without a set order gate the units rotate over the gates. spawn_count grows with each
        // spawn, so with three gates counts 4, 5, 6 use gates 1, 2, 0.
        if (f.order_gate_set != 1 && !f.factory_gates.empty()) {
            const size_t g = f.spawn_count % f.factory_gates.size();
            gate = f.factory_gates[g];
            rally = g < f.factory_rallies.size() ? f.factory_rallies[g] : f.order_rally;
            spread = g < f.factory_spread.size() ? f.factory_spread[g] : 0;
        }
        spawn_at_factory(sim, side, gate, rally, spread != 0);
        log::target("vesk::simulation")
            .info("Фабрика стороны {}: тессарина по заказу построена (очередь {}, металла {}, тик {})", side,
                  f.factory_queue, shortest(f.factory_metal), sim.tick);
    }
}

void run_unit_factories(Simulation& sim, size_t side, float boost, float dt) {
    FactionState& f = sim.factions[side];
    for (size_t i = 0; i < sim.buildings.size(); i++) {
        Building& b = sim.buildings[i];
        if (side_index(b.faction) != side || b.kind != BuildingKind::TessFactory || !b.state.is_operational() ||
            b.queue == 0)
            continue;
        const GateRally frame = building_frame(b);
        const float period = spec(b.kind).period_s;
        b.order_progress += period > 0.0f ? boost * dt / period : DEFAULT_RATE * boost * dt;
        // Short metal keeps progress under 1, so a factory that passes the next test has the 20
        // metal it is about to spend.
        if (f.factory_metal < UNIT_METAL) b.order_progress = std::min(b.order_progress, 0.999f);
        if (b.order_progress < 1.0f) continue;
        b.order_progress -= 1.0f;
        b.queue -= 1;
        f.factory_metal -= UNIT_METAL;
        // One factory of a side makes at most one unit per tick; the rest wait for the next.
        const bool spread = b.rally.has_value();
        const uint32_t left = b.queue;
        spawn_at_factory(sim, side, normalize(frame.gate), normalize(frame.rally), spread);
        log::target("vesk::simulation")
            .info("Фабрика {} стороны {}: тессарина по заказу построена (в очереди этой фабрики {}, металла {}, тик {})",
                  i, side, left, shortest(f.factory_metal), sim.tick);
        // Factories later in the list also gain no progress in this tick.
        return;
    }
}

void run_extraction(Simulation& sim, size_t side, float boost, float dt) {
    FactionState& f = sim.factions[side];
    // With no extractor buildings listed, the deposits drain at a flat 8 per second, without boost
    // and without filling a store.
    if (f.extractor_buildings.empty()) {
        for (uint64_t di : f.extractor_deposits) {
            if (di >= sim.deposits.size()) continue;
            Deposit& d = sim.deposits[di];
            d.amount -= std::max(std::min(8.0f * dt, d.amount), 0.0f);
            record_depletion(sim, d);
        }
        return;
    }
    // The two lists pair by index, so the shorter one sets the limit.
    const size_t n = std::min(f.extractor_deposits.size(), f.extractor_buildings.size());
    for (size_t i = 0; i < n; i++) {
        const uint64_t bi = f.extractor_buildings[i];
        if (bi >= sim.buildings.size()) continue;
        Building& b = sim.buildings[bi];
        const BuildingSpec& s = spec(b.kind);
        const float rate = s.output_per_s;
        if (!(rate > 0.0f)) continue;
        const float room = std::max(s.store_cap - b.store, 0.0f);
        // A full store stops the digging, so nothing is taken from the deposit that could not be
        // kept.
        if (room <= 0.001f) continue;
        float take = 0.0f;
        const uint64_t di = f.extractor_deposits[i];
        if (di < sim.deposits.size()) {
            Deposit& d = sim.deposits[di];
            // The smallest limit wins: room 5, a rate share of 0.8 and 0.3 left in the deposit
            // take 0.3.
            take = std::max(std::min({room, rate * boost * dt, d.amount}), 0.0f);
            d.amount -= take;
            record_depletion(sim, d);
        }
        b.store = std::min(b.store + take, s.store_cap);
    }
}

}  // namespace

float energy_boost(float produce, float consume) {
    // Demand near zero would blow up the ratio below, so it gives the neutral boost whatever the
    // supply.
    if (!(consume > 0.001f)) return 1.0f;
    const float surplus = produce - consume;
    // The surplus is measured against demand: 150 for 100 gives 1.25, and 200 or more gives 1.5. A
    // shortage gives 1 and does not slow production.
    return 1.0f + 0.5f * std::min(1.0f, std::max(0.0f, surplus / consume));
}

DVec3 factory_formation_target(const DVec3& gate, const DVec3& rally, uint32_t n, bool spread) {
    // With rally of unit length this is the direction at the rally that points away from the gate.
    // It vanishes when the gate lies on or opposite the rally, and north is used then.
    const std::optional<DVec3> away = try_normalize(glm::dot(gate, rally) * rally - gate);
    const DVec3 forward = away ? *away : tangent_basis(rally).north;
    const DVec3 side = normalize(glm::cross(forward, rally));
    DVec3 offset;
    if (spread) {
        const double angle = static_cast<double>(n) * COLONY_ECONOMY_GOLDEN_ANGLE;
        // The square root keeps the area per unit about constant: unit 0 stands on the rally, unit
        // 4 at 6.8 m.
        const double radius = FORMATION_STEP_M * std::sqrt(static_cast<double>(n));
        offset = radius * (std::cos(angle) * forward + std::sin(angle) * side);
    } else {
        const double row = static_cast<double>(n / 6) * FORMATION_STEP_M;
        // Subtracting 2.5 centres the six columns: n = 14 is row 2, column 2, so 6.8 m forward and
        // 1.7 m to the negative side.
        const double col = (static_cast<double>(n % 6) - 2.5) * FORMATION_STEP_M;
        offset = row * forward + col * side;
    }
    // Metres become unit-sphere lengths by dividing by R, and normalizing brings the point back
    // onto the sphere.
    return normalize(rally + offset / R);
}

void spawn_at_factory(Simulation& sim, size_t side, const DVec3& gate, const DVec3& rally, bool spread) {
    FactionState& f = sim.factions[side];
    // The count is read before it is raised, so the side's first unit gets place 0.
    const DVec3 target = factory_formation_target(gate, rally, f.spawn_count, spread);
    sim.spawn_unit(gate, target, static_cast<uint8_t>(side), SPAWN_DISC_M);
    f.spawn_count = sat_add(f.spawn_count, 1u);
}

void run_colony_economy(Simulation& sim, float dt) {
    for (size_t side = 0; side < 2; side++) {
        FactionState& f = sim.factions[side];
        const float surplus = f.e_produce - f.e_consume;
        // Energy is not saved up: the field holds the current surplus, or zero in a shortage.
        f.resources.energy = std::max(surplus, 0.0f);
        const float boost = energy_boost(f.e_produce, f.e_consume);
        f.resources.regolith = std::min(f.resources.regolith + f.regolith_produce * dt, 230.0f + f.warehouse_capacity);
        f.resources.metal = std::min(f.resources.metal, 250.0f + f.warehouse_capacity);
        run_workshops(f, boost, dt);
        run_side_queue(sim, side, boost, dt);
        run_unit_factories(sim, side, boost, dt);
        run_extraction(sim, side, boost, dt);
    }
}

}  // namespace vesk::simulation

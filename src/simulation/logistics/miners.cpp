// The miners' drive.

#include "simulation/logistics/miners.h"

#include <algorithm>
#include <optional>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/logistics/ports.h"
#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"

namespace vesk::simulation {
namespace {

// Moves each miner one tick along its loop between a deposit or extractor and a delivery port.
// drive_miner settles lane moves and queueing first, then lets load_full choose between delivery
// and loading, and extractor_slot between drawing from an extractor and digging by hand. Work at a
// port follows one pattern: reach the waiting point, hold until approach rank 0, find the port
// free, then count service ticks in run_service. That count stays in the unit's service column
// between ticks, so a branch that sends a unit back to waiting zeroes it.
constexpr float FULL_LOAD = 40.0f;
// Slightly under FULL_LOAD, so that rounding in the summed digging steps cannot leave a unit just
// short of full for good.
constexpr float FULL_AT = 39.999f;
constexpr float MINERS_PRESENT = 0.001f;
constexpr double DIG_RANGE_M = 9.0;
constexpr uint16_t APPROACH_TICKS = 15;
constexpr uint16_t DOCK_DONE = 60;
constexpr uint16_t OPEN_PORT_DONE = 45;
constexpr uint16_t FULL_STORE_WAIT = 150;

bool miners_at_point(const Simulation& sim, size_t u, const DVec3& p) {
    return chord_sq(sim.units.normal[u], p) <= sim.arrive_tolerance_sq;
}

void stand(Simulation& sim, size_t u) {
    sim.units.has_move[u] = 0;
    sim.units.move_target[u] = sim.units.normal[u];
}

// Drops the unit's attack target, so a walking miner is not also chasing someone.
void miners_walk(Simulation& sim, size_t u, const DVec3& target) {
    sim.units.has_move[u] = 1;
    sim.units.move_target[u] = target;
    sim.units.attack_unit[u] = -1;
}

void stand_or_approach(Simulation& sim, size_t u, const DVec3& w) {
    if (miners_at_point(sim, u, w)) {
        stand(sim, u);
    } else {
        miners_walk(sim, u, sim.port_lane_target(u, w));
    }
}

// Leaves the load aboard. With gather_deposit at -1, drive_miner passes over the unit from the
// next tick.
void end_task(Simulation& sim, size_t u) {
    sim.units.gather_deposit[u] = -1;
    sim.units.load_full[u] = 0;
}

// The waiting point of the unit's port and approach rank, if both name one.
std::optional<DVec3> waiting_point(const Simulation& sim, size_t u) {
    const int32_t e = sim.units.endpoint[u];
    if (e < 0 || static_cast<size_t>(e) >= sim.port_lane_points.size()) return std::nullopt;
    const auto& lane = sim.port_lane_points[e];
    const size_t rank = sim.units.approach_rank[u];
    if (rank >= lane.size()) return std::nullopt;
    return lane[rank];
}

// One tick of service at port p: true when the unit is done. With `dock` the unit counts 15
// ticks of approach, then walks to the dock point and counts on to 60 only while it stands
// there; otherwise it counts straight up to 45.
bool run_service(Simulation& sim, size_t u, size_t p, bool dock) {
    uint16_t& service = sim.units.service[u];
    const Port& port = sim.ports[p];
    if (dock) {
        if (service < APPROACH_TICKS) {
            service++;
        } else {
            const DVec3 dock = port_dock_point(port);
            if (!miners_at_point(sim, u, dock)) {
                miners_walk(sim, u, dock);
                // Being off the dock point puts the count back to 15, so the last 45 ticks must be
                // served there without a break.
                service = APPROACH_TICKS;
            } else {
                stand(sim, u);
                service = sat_add<uint16_t>(service, 1);
            }
        }
        return service >= DOCK_DONE;
    }
    service = sat_add<uint16_t>(service, 1);
    return service >= OPEN_PORT_DONE;
}

void drive_extractor_load(Simulation& sim, size_t u, size_t side, size_t k, bool exhausted, bool ice) {
    UnitColumns& c = sim.units;
    const uint64_t bi = sim.factions[side].extractor_buildings[k];
    const bool valid = bi < sim.buildings.size();
    // An extractor with its carriers set to 0 releases its miners, whatever stock it holds.
    if (valid && sim.buildings[bi].carriers == 0) {
        end_task(sim, u);
        return;
    }
    const float stock = valid ? std::max(sim.buildings[bi].store, 0.0f) : 0.0f;
    // A spent deposit does not end the task while the extractor still has stock; the miners empty
    // the building first.
    if (exhausted && stock <= MINERS_PRESENT) {
        end_task(sim, u);
        c.service[u] = 0;
        return;
    }
    // Extractor ports follow the side's workshop ports in the same order as extractor_buildings,
    // so slot k is also the offset of the port.
    const size_t port = sim.port_ranges.faction[side].workshop_end + k;
    const std::optional<DVec3> w = waiting_point(sim, u);
    if (!w || !sim.valid_port(static_cast<int64_t>(port))) {
        stand(sim, u);
        c.ustatus[u] = 1;
        return;
    }
    if (c.approach_rank[u] != 0) {
        c.ustatus[u] = 16;
        c.service[u] = 0;
        stand_or_approach(sim, u, *w);
        return;
    }
    // The waiting point matters only before service starts. Once the count runs, the unit leaves
    // it for the dock point, and without the service test it would be called back.
    if (!miners_at_point(sim, u, *w) && c.service[u] == 0) {
        c.ustatus[u] = 12;
        stand_or_approach(sim, u, *w);
        return;
    }
    // Standing is the default for the branches below; run_service turns it back into a walk while
    // the unit is heading for the dock.
    stand(sim, u);
    // A working deposit makes the unit wait for a full load, while a spent one lets it take the
    // rest. With 12 kg in store the unit waits in the first case and leaves with 12 kg in the
    // second.
    if (!exhausted && stock < FULL_AT) {
        c.ustatus[u] = 2;
        c.service[u] = 0;
        sim.wait_beside_port(u);
        return;
    }
    // Asked only before the first service tick, so a unit already being served is not stopped by
    // this test.
    if (c.service[u] == 0 && !sim.port_is_free(port, u)) {
        c.ustatus[u] = 16;
        return;
    }
    c.ustatus[u] = 18;
    if (!run_service(sim, u, port, true)) return;
    // The stock is read afresh each tick, so this is the amount present when service ends. From 55
    // kg the unit takes 40 and leaves 15.
    const float x = valid ? std::min(stock, FULL_LOAD) : 0.0f;
    if (valid) sim.buildings[bi].store = std::max(sim.buildings[bi].store - x, 0.0f);
    c.load[u] = x;
    c.load_kind[u] = ice ? 2 : 0;
    c.load_full[u] = x > MINERS_PRESENT ? 1 : 0;
    c.service[u] = 0;
    sim.leave_port(u);
}

void drive_free_deposit(Simulation& sim, size_t u, size_t d, float dt) {
    UnitColumns& c = sim.units;
    Deposit& dep = sim.deposits[d];
    // Adding the unit index spreads the building scan over 30 ticks: unit 5 scans on ticks 25, 55
    // and so on. A living extractor of either side within the deposit's radius ends digging by
    // hand.
    if ((sim.tick + u) % 30 == 0) {
        for (const Building& b : sim.buildings) {
            if (b.kind != BuildingKind::Extractor || !(b.health > 0.0f)) continue;
            if (glm::length(b.normal - dep.normal) * R < dep.radius_m) {
                end_task(sim, u);
                return;
            }
        }
    }
    if (glm::length(c.normal[u] - dep.normal) * R <= DIG_RANGE_M) {
        c.ustatus[u] = 8;
        // The smallest of the tick's digging rate, the room left aboard and the deposit's
        // remainder; a unit holding 39.5 kg takes at most 0.5. The outer max keeps an overfull
        // unit from giving material back.
        const float x = std::max(std::min({DIG_KG_PER_S * dt, FULL_LOAD - c.load[u], dep.amount}), 0.0f);
        dep.amount -= x;
        sim.depleted_cells[dep.cell] = DepletedCell{dep.amount, sim.tick};
        c.load[u] += x;
        stand(sim, u);
    } else {
        c.ustatus[u] = 7;
        c.move_target[u] = dep.normal;
        c.has_move[u] = 1;
        c.attack_unit[u] = -1;
    }
}

void drive_delivery(Simulation& sim, size_t u, size_t side, bool ice) {
    UnitColumns& c = sim.units;
    const std::optional<DVec3> w = waiting_point(sim, u);
    const int32_t p = c.endpoint[u];
    if (!w || !sim.valid_port(p)) {
        stand(sim, u);
        c.ustatus[u] = 1;
        return;
    }
    if (c.approach_rank[u] != 0) {
        c.ustatus[u] = 17;
        c.service[u] = 0;
        stand_or_approach(sim, u, *w);
        return;
    }
    if (!miners_at_point(sim, u, *w) && c.service[u] == 0) {
        c.ustatus[u] = 9;
        stand_or_approach(sim, u, *w);
        return;
    }
    stand(sim, u);
    FactionState& f = sim.factions[side];
    // Room is shared by the whole side, not counted per colony. With a warehouse capacity of 100
    // and 310 held, 20 kg are free, so at most 20 of a 40 kg load can go in on this service.
    const float room = 230.0f + f.warehouse_capacity;
    const float held = ice ? f.resources.water : f.resources.regolith;
    const float free = std::max(room - held, 0.0f);
    // A full store sends the unit away from the port for a 150-tick wait. Status 4 with a load
    // aboard is also what stuck_load_watchdog counts towards dropping the load.
    if (free <= MINERS_PRESENT) {
        c.ustatus[u] = 4;
        c.service[u] = 0;
        sim.leave_port(u);
        c.wait_timer[u] = FULL_STORE_WAIT;
        c.wait_status[u] = 4;
        return;
    }
    if (c.service[u] == 0 && !sim.port_is_free(static_cast<size_t>(p), u)) {
        c.ustatus[u] = 17;
        c.service[u] = 0;
        return;
    }
    c.ustatus[u] = 19;
    // Ports with an inset use the dock sequence of 60 ticks; the others finish after 45 on the
    // spot.
    if (!run_service(sim, u, static_cast<size_t>(p), sim.ports[p].inset > 0.0)) return;

    const float x = std::min(free, c.load[u]);
    const std::optional<size_t> colony = sim.colony_of_port(side, static_cast<size_t>(p));
    uint8_t resource = RESOURCE_REGOLITH;
    if (ice) {
        resource = RESOURCE_WATER;
    } else if (c.load_kind[u] == 1 || c.load_kind[u] == 3) {
        resource = RESOURCE_METAL;
    }
    // The colony may take less than offered, so the side's total and the unit's load both change
    // by the accepted amount, which keeps the two in balance. Without a colony at this port the
    // whole offer is booked.
    const float accepted = colony ? sim.store_into_colony(side, *colony, resource, x) : x;
    switch (resource) {
        case RESOURCE_WATER: f.resources.water += accepted; break;
        case RESOURCE_METAL: f.resources.metal += accepted; break;
        default: f.resources.regolith += accepted; break;
    }
    c.load[u] -= accepted;
    c.service[u] = 0;
    // The remainder is set to exactly zero because drive_miner clears load_full only at a load of
    // 0 or less. With more left, the unit keeps its port and starts a new service count.
    if (c.load[u] <= MINERS_PRESENT) {
        c.load[u] = 0.0f;
        sim.leave_port(u);
    }
}

}  // namespace

// The two extractor lists run in parallel. Only the first entry for the deposit is considered, and
// it gives no slot if the building list is too short to match it.
std::optional<size_t> extractor_slot(const FactionState& side, int32_t d) {
    if (d < 0) return std::nullopt;
    for (size_t i = 0; i < side.extractor_deposits.size(); i++) {
        if (side.extractor_deposits[i] != static_cast<uint64_t>(d)) continue;
        if (i < side.extractor_buildings.size()) return i;
        return std::nullopt;
    }
    return std::nullopt;
}

void drive_miner(Simulation& sim, size_t u, float dt) {
    UnitColumns& c = sim.units;
    const int32_t d = c.gather_deposit[u];
    if (!c.live(u) || d < 0) return;
    const size_t side = side_index(c.faction[u]);
    // When the lane step returns true it has used up the unit's tick, and nothing below runs.
    if (sim.port_lane_step(u, c.load[u] > MINERS_PRESENT ? 10 : 7)) return;

    // A queued unit holds at its slot, or where it stands if it has none, and loses any service
    // progress.
    if (c.queued[u] != 0) {
        c.service[u] = 0;
        c.ustatus[u] = 4;
        const std::optional<DVec3> slot = sim.port_slot_position(u);
        if (!slot || miners_at_point(sim, u, *slot)) {
            stand(sim, u);
        } else {
            miners_walk(sim, u, sim.port_lane_target(u, *slot));
        }
        return;
    }

    const bool valid = static_cast<size_t>(d) < sim.deposits.size();
    // Under 1 kg counts as spent, and so does an index outside the deposit list.
    const bool exhausted = !valid || sim.deposits[d].amount < 1.0f;
    const bool ice = valid && sim.deposits[d].kind == DepositKind::Ice;
    const FactionState& f = sim.factions[side];
    const std::optional<size_t> k = extractor_slot(f, d);
    const bool at_extractor = k.has_value();

    // Only an empty unit without an extractor stops here; a loaded one delivers first, and
    // drive_extractor_load decides for the rest.
    if (exhausted && !at_extractor && c.load[u] <= 0.0f) {
        end_task(sim, u);
        return;
    }
    // The flag holds between full and empty: after 15 of 40 kg are delivered it stays set, so the
    // unit goes on unloading instead of returning to dig. The third test sends off a part load
    // when an extractor or a spent deposit means no more digging by hand.
    if (c.load[u] >= FULL_AT) c.load_full[u] = 1;
    if (c.load[u] <= 0.0f) c.load_full[u] = 0;
    if ((at_extractor || exhausted) && c.load[u] > 0.0f) c.load_full[u] = 1;

    if (c.load_full[u] != 0) {
        drive_delivery(sim, u, side, ice);
    } else if (at_extractor) {
        drive_extractor_load(sim, u, side, *k, exhausted, ice);
    } else {
        drive_free_deposit(sim, u, static_cast<size_t>(d), dt);
    }
}

void drive_miners(Simulation& sim, float dt) {
    // Units act in index order and change shared stock at once, so a lower index draws first from
    // a deposit or extractor in the same tick.
    for (size_t u = 0; u < sim.units.size(); u++) drive_miner(sim, u, dt);
}

}  // namespace vesk::simulation

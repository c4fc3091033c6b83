// The carrier drive: every carrier walks to its port, waits its turn, is served, and goods
// change hands.

#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/logistics/job_kinds.h"
#include "simulation/logistics/ports.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

using namespace simulation;

constexpr float LOAD_PRESENT = 0.001f;
constexpr float COLONY_FETCH_MAX = 40.0f;
constexpr float WORKSHOP_FETCH_MAX = 40.0f;
constexpr float FUEL_FETCH_MAX = 380.0f;
constexpr float ISRU_FETCH_MAX = 150.0f;
constexpr float FACTORY_METAL_CAP = 400.0f;
constexpr float PAD_CAP = 3800.0f;
constexpr float BASE_REGOLITH_CAP = 230.0f;
constexpr float BASE_METAL_CAP = 250.0f;
constexpr uint16_t DOCK_WAIT_TICKS = 15;
constexpr uint16_t DOCK_TRANSFER_TICKS = 60;
constexpr uint16_t PAD_TRANSFER_TICKS = 45;
constexpr uint16_t STALL_WAIT_TICKS = 150;
constexpr uint32_t STILL_ARRIVE_TICKS = 90;
constexpr double STILL_ARRIVE_M = 3.0;

struct KindStatus {
    uint8_t queue;
    uint8_t moving;
    uint8_t stall;
};

KindStatus kind_status(uint8_t kind) {
    switch (kind) {
        case JOB_FETCH_REGOLITH: return {16, 12, 2};
        case JOB_BRING_REGOLITH: return {17, 10, 3};
        case JOB_FETCH_WORKSHOP_METAL: return {16, 12, 12};
        case JOB_BRING_FACTORY_METAL: return {17, 11, 4};
        case JOB_BRING_STORE_METAL: return {17, 11, 4};
        case JOB_FETCH_STORE_METAL: return {16, 12, 4};
        case JOB_FETCH_PROPELLANT: return {16, 12, 27};
        case JOB_DELIVER_PROPELLANT: return {17, 26, 4};
        case JOB_ISRU_FETCH: return {16, 12, 27};
        case JOB_ISRU_DELIVER: return {17, 26, 4};
        default: return {16, 12, 4};
    }
}

template <typename T>
bool in_list(int64_t i, const std::vector<T>& v) {
    return i >= 0 && static_cast<uint64_t>(i) < v.size();
}

Building* building_at(Simulation& sim, int64_t i) {
    return (i >= 0 && static_cast<uint64_t>(i) < sim.buildings.size()) ? &sim.buildings[i] : nullptr;
}

void stop(Simulation& sim, size_t u) {
    sim.units.has_move[u] = 0;
    sim.units.move_target[u] = sim.units.normal[u];
}

void walk(Simulation& sim, size_t u, const DVec3& p) {
    sim.units.has_move[u] = 1;
    sim.units.move_target[u] = sim.port_lane_target(u, p);
    sim.units.attack_unit[u] = -1;
}

bool at_point(const Simulation& sim, size_t u, const DVec3& p) {
    const DVec3 d = sim.units.normal[u] - p;
    return glm::dot(d, d) <= sim.arrive_tolerance_sq;
}

// What the unit's job can move now: the stock to take at a pick-up, the room left at a
// delivery; 0 when the target is gone.
float job_room(Simulation& sim, const FactionState& f, size_t u) {
    const UnitColumns& units = sim.units;
    const int32_t t = units.job_target[u];
    float v = 0.0f;
    switch (units.job_kind[u]) {
        case JOB_FETCH_REGOLITH: v = f.resources.regolith; break;
        case JOB_BRING_REGOLITH:
            if (!in_list(t, f.workshop_regolith)) return 0.0f;
            v = BASE_REGOLITH_CAP + f.warehouse_capacity - f.workshop_regolith[t];
            break;
        case JOB_FETCH_WORKSHOP_METAL:
            if (!in_list(t, f.workshop_metal)) return 0.0f;
            v = f.workshop_metal[t];
            break;
        case JOB_BRING_FACTORY_METAL: v = FACTORY_METAL_CAP - f.factory_metal; break;
        case JOB_BRING_STORE_METAL: v = BASE_METAL_CAP + f.warehouse_capacity - f.resources.metal; break;
        case JOB_FETCH_STORE_METAL: v = f.resources.metal; break;
        case JOB_FETCH_PROPELLANT: {
            const Building* b = in_list(t, f.fuel_plants) ? building_at(sim, f.fuel_plants[t]) : nullptr;
            if (b == nullptr) return 0.0f;
            v = b->store;
            break;
        }
        case JOB_DELIVER_PROPELLANT: {
            const Building* b = in_list(t, f.landing_pads) ? building_at(sim, f.landing_pads[t]) : nullptr;
            if (b == nullptr) return 0.0f;
            v = PAD_CAP - b->store;
            break;
        }
        case JOB_ISRU_FETCH: {
            if (units.isru_from[u] == ISRU_FROM_STORES) {
                v = f.resources.water;
                break;
            }
            const Building* b = building_at(sim, std::max<int32_t>(units.isru_from[u], 0));
            if (b == nullptr) return 0.0f;
            v = units.isru_substance[u] == 3 ? b->store2 : b->store;
            break;
        }
        case JOB_ISRU_DELIVER: {
            const int32_t to = std::max<int32_t>(units.isru_to[u], 0);
            if (building_at(sim, to) == nullptr) return 0.0f;
            v = sim.isru_delivery_room(u, static_cast<size_t>(to));
            break;
        }
        default: return 0.0f;
    }
    return std::fmax(v, 0.0f);
}

// A carrier without a job: one holding a load leaves its shift with it, an empty one stands
// and shows why it waits.
void idle_without_job(Simulation& sim, const FactionState& f, size_t u, bool loaded) {
    UnitColumns& units = sim.units;
    if (loaded) {
        // The unit leaves its shift with the load.
        units.workshop_shift[u] = -1;
        units.job_target[u] = -1;
        units.service[u] = 0;
        units.wait_status[u] = 0;
        units.queued[u] = 0;
        return;
    }
    stop(sim, u);
    if (units.fuel_slot[u] >= 0) {
        units.ustatus[u] = 27;
    } else {
        const int32_t w = std::max<int32_t>(units.workshop_shift[u], 0);
        const float held = in_list(w, f.workshop_regolith) ? f.workshop_regolith[w] : 0.0f;
        units.ustatus[u] = held >= BASE_REGOLITH_CAP + f.warehouse_capacity ? 3 : 2;
    }
}

// One tick of service at the head of the line: a port with an inset waits, walks into its dock
// and transfers there; a pad port transfers where the unit stands. True once the transfer is due.
bool service_done(Simulation& sim, size_t u, const Port& pr) {
    UnitColumns& units = sim.units;
    if (pr.inset > 0.0) {
        if (units.service[u] < DOCK_WAIT_TICKS) {
            units.service[u]++;
            return false;
        }
        const DVec3 dock = port_dock_point(pr);
        if (!at_point(sim, u, dock)) {
            units.has_move[u] = 1;
            units.move_target[u] = dock;
            units.attack_unit[u] = -1;
            units.service[u] = DOCK_WAIT_TICKS;
            return false;
        }
        units.service[u] = sat_add<uint16_t>(units.service[u], 1);
        return units.service[u] >= DOCK_TRANSFER_TICKS;
    }
    units.service[u] = sat_add<uint16_t>(units.service[u], 1);
    return units.service[u] >= PAD_TRANSFER_TICKS;
}

// An ISRU carrier takes its substance: water from the colony stores or the product held by
// the source plant, up to one load; then it leaves the port.
void take_isru_load(Simulation& sim, size_t faction, size_t u, int32_t port) {
    UnitColumns& units = sim.units;
    FactionState& f = sim.factions[faction];
    const uint8_t s = units.isru_substance[u];
    float x = 0.0f;
    if (units.isru_from[u] == ISRU_FROM_STORES) {
        x = std::fmin(std::fmax(f.resources.water, 0.0f), ISRU_FETCH_MAX);
        if (const std::optional<size_t> k = sim.colony_of_port(faction, static_cast<size_t>(port))) {
            x = sim.take_from_colony(faction, *k, RESOURCE_WATER, x);
        }
        f.resources.water -= x;
    } else if (Building* b = building_at(sim, units.isru_from[u])) {
        float& field = s == 3 ? b->store2 : b->store;
        const float v = std::fmax(field, 0.0f);
        x = std::fmin(v, ISRU_FETCH_MAX);
        field = std::fmax(v - x, 0.0f);
    }
    units.load[u] = x;
    units.load_kind[u] = static_cast<uint8_t>(10 + s);
    sim.leave_port(u);
}

// An ISRU carrier fills the destination plant's input up to its cap; what does not fit is
// lost. Then it leaves the port.
void deliver_isru_load(Simulation& sim, size_t u) {
    UnitColumns& units = sim.units;
    if (Building* b = building_at(sim, units.isru_to[u])) {
        const uint8_t s = units.isru_substance[u];
        const float cap = b->kind == BuildingKind::FuelPlant ? 450.0f : std::fmax(spec(b->kind).store_cap, 200.0f);
        float& feed = (s == 2 || s == 3) ? b->feed_b : b->feed_a;
        feed = std::fmin(units.load[u] + feed, cap);
    }
    units.load[u] = 0.0f;
    units.load_kind[u] = 0;
    sim.leave_port(u);
}

// The goods change hands at the port; `room` is what the job could move. A finished job
// (or an ISRU leg) leaves the port; a delivery with load left keeps its place.
void hand_over(Simulation& sim, size_t faction, size_t u, int32_t port, float room) {
    UnitColumns& units = sim.units;
    FactionState& f = sim.factions[faction];
    const uint8_t kind = units.job_kind[u];
    const int32_t c = units.job_target[u];
    const auto colony = [&]() -> size_t {
        if (const std::optional<size_t> k = sim.colony_of_port(faction, static_cast<size_t>(port))) return *k;
        return static_cast<size_t>(std::max<int32_t>(c, 0));
    };
    float& load = units.load[u];
    switch (kind) {
        case JOB_FETCH_REGOLITH: {
            const float taken = sim.take_from_colony(faction, colony(), RESOURCE_REGOLITH,
                                                     std::fmin(f.resources.regolith, COLONY_FETCH_MAX));
            f.resources.regolith -= taken;
            load = taken;
            units.load_kind[u] = 0;
            break;
        }
        case JOB_BRING_REGOLITH: {
            const float x = std::fmin(load, room);
            if (in_list(c, f.workshop_regolith)) f.workshop_regolith[c] += x;
            load -= x;
            break;
        }
        case JOB_FETCH_WORKSHOP_METAL: {
            const float x = in_list(c, f.workshop_metal) ? std::fmin(f.workshop_metal[c], WORKSHOP_FETCH_MAX) : 0.0f;
            if (in_list(c, f.workshop_metal)) f.workshop_metal[c] -= x;
            load = x;
            units.load_kind[u] = 1;
            break;
        }
        case JOB_BRING_FACTORY_METAL: {
            const float x = std::fmin(load, room);
            f.factory_metal += x;
            load -= x;
            break;
        }
        case JOB_BRING_STORE_METAL: {
            const float accepted = sim.store_into_colony(faction, colony(), RESOURCE_METAL, std::fmin(load, room));
            f.resources.metal += accepted;
            load -= accepted;
            break;
        }
        case JOB_FETCH_STORE_METAL: {
            const size_t k = colony();
            const float taken = sim.take_from_colony(faction, k, RESOURCE_METAL, std::fmin(room, COLONY_FETCH_MAX));
            if (taken <= LOAD_PRESENT) sim.remember_empty_store(u, k);
            f.resources.metal -= taken;
            load = taken;
            units.load_kind[u] = 3;
            break;
        }
        case JOB_FETCH_PROPELLANT: {
            const float x = std::fmin(room, FUEL_FETCH_MAX);
            if (Building* b = in_list(c, f.fuel_plants) ? building_at(sim, f.fuel_plants[c]) : nullptr) {
                b->store = std::fmax(b->store - x, 0.0f);
            }
            load = x;
            units.load_kind[u] = 4;
            break;
        }
        case JOB_DELIVER_PROPELLANT: {
            const float x = std::fmin(load, room);
            if (Building* b = in_list(c, f.landing_pads) ? building_at(sim, f.landing_pads[c]) : nullptr) {
                b->store = std::fmin(b->store + x, PAD_CAP);
            }
            load -= x;
            break;
        }
        case JOB_ISRU_FETCH: take_isru_load(sim, faction, u, port); return;
        case JOB_ISRU_DELIVER: deliver_isru_load(sim, u); return;
        default: break;
    }
    units.service[u] = 0;
    if (is_delivery_job(kind) && load > LOAD_PRESENT) return;
    load = std::fmax(load, 0.0f);
    sim.set_job(u, JOB_NONE, -1);
    sim.leave_port(u);
}

// One tick of one carrier: leaving a port, queueing at a full store, idling without a job,
// waiting for a port, walking up the line, and service and transfer at its head.
void drive_carrier(Simulation& sim, size_t faction, size_t u) {
    UnitColumns& units = sim.units;
    const FactionState& f = sim.factions[faction];
    const bool loaded = units.load[u] > LOAD_PRESENT;

    // 1. Leaving a port.
    uint8_t lane_status = 12;
    if (loaded) lane_status = units.load_kind[u] == 0 ? 10 : units.load_kind[u] == 4 ? 26 : 11;
    if (sim.port_lane_step(u, lane_status)) return;

    // 2. Queued at a full store.
    if (units.queued[u] != 0) {
        units.service[u] = 0;
        units.ustatus[u] = 4;
        const std::optional<DVec3> slot = sim.port_slot_position(u);
        if (slot && !at_point(sim, u, *slot)) {
            walk(sim, u, *slot);
        } else {
            stop(sim, u);
        }
        return;
    }

    // 3. No job.
    const uint8_t kind = units.job_kind[u];
    if (kind == JOB_NONE) {
        idle_without_job(sim, f, u, loaded);
        return;
    }

    // 4. No port yet.
    const int32_t port = units.endpoint[u];
    if (!sim.valid_port(port) || units.approach_rank[u] >= sim.port_lane_points[port].size()) {
        units.has_move[u] = 0;
        units.ustatus[u] = 1;
        return;
    }

    // 5. The waiting place; a unit that has stood still long enough close by has arrived.
    const DVec3 place = sim.port_lane_points[port][units.approach_rank[u]];
    const bool at_place = at_point(sim, u, place) || (units.still_ticks[u] > STILL_ARRIVE_TICKS &&
                                                      ground_distance_m(units.normal[u], place) < STILL_ARRIVE_M);
    const KindStatus st = kind_status(kind);

    // 6. Not first in line.
    if (units.approach_rank[u] != 0) {
        units.service[u] = 0;
        if (at_place) {
            units.ustatus[u] = st.queue;
            stop(sim, u);
        } else {
            units.ustatus[u] = st.moving;
            walk(sim, u, place);
        }
        return;
    }

    // 7. First in line, still walking.
    if (!at_place && units.service[u] == 0) {
        units.ustatus[u] = st.moving;
        walk(sim, u, place);
        return;
    }

    // 8. At the head of the line or in service.
    stop(sim, u);
    const float room = job_room(sim, f, u);
    const bool delivery = is_delivery_job(kind);
    const Port& pr = sim.ports[port];
    if (room <= LOAD_PRESENT) {
        units.service[u] = 0;
        units.ustatus[u] = st.stall;
        if (delivery || pr.inset > 0.0) {
            sim.leave_port(u);
            units.wait_timer[u] = STALL_WAIT_TICKS;
            units.wait_status[u] = st.stall;
        }
        return;
    }
    if (units.service[u] == 0 && !sim.port_is_free(static_cast<size_t>(port), u)) {
        units.ustatus[u] = st.queue;
        return;
    }
    units.ustatus[u] = delivery ? 19 : 18;
    if (!service_done(sim, u, pr)) return;

    // 9. The transfer.
    hand_over(sim, faction, u, port, room);
}

}  // namespace

void Simulation::carrier_drive(size_t faction) {
    for (size_t u = 0; u < units.size(); u++) {
        if (side_index(units.faction[u]) != faction || !units.live(u)) continue;
        if (units.workshop_shift[u] < 0 && units.fuel_slot[u] < 0 && units.isru_from[u] == -1) continue;
        drive_carrier(*this, faction, u);
    }
}

}  // namespace vesk

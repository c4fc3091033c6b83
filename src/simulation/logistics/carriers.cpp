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
        case 1: return {16, 12, 2};
        case 2: return {17, 10, 3};
        case 3: return {16, 12, 12};
        case 4: return {17, 11, 4};
        case 5: return {17, 11, 4};
        case 6: return {16, 12, 4};
        case 7: return {16, 12, 27};
        case 8: return {17, 26, 4};
        case 9: return {16, 12, 27};
        case 10: return {17, 26, 4};
        default: return {16, 12, 4};
    }
}

template <typename T>
bool in_list(int64_t i, const std::vector<T>& v) {
    return i >= 0 && static_cast<uint64_t>(i) < v.size();
}

}  // namespace

void Simulation::carrier_drive(size_t faction) {
    FactionState& f = factions[faction];
    const auto stop = [&](size_t u) {
        units.has_move[u] = 0;
        units.move_target[u] = units.normal[u];
    };
    const auto walk = [&](size_t u, const DVec3& p) {
        units.has_move[u] = 1;
        units.move_target[u] = port_lane_target(u, p);
        units.attack_unit[u] = -1;
    };
    const auto at_point = [&](size_t u, const DVec3& p) {
        const DVec3 d = units.normal[u] - p;
        return glm::dot(d, d) <= arrive_tolerance_sq;
    };
    const auto building_of = [&](int64_t i) -> Building* {
        return (i >= 0 && static_cast<uint64_t>(i) < buildings.size()) ? &buildings[i] : nullptr;
    };
    const auto available = [&](size_t u) -> float {
        const uint8_t k = units.job_kind[u];
        const int32_t t = units.job_target[u];
        float v = 0.0f;
        switch (k) {
            case 1: v = f.resources.regolith; break;
            case 2:
                if (!in_list(t, f.workshop_regolith)) return 0.0f;
                v = BASE_REGOLITH_CAP + f.warehouse_capacity - f.workshop_regolith[t];
                break;
            case 3:
                if (!in_list(t, f.workshop_metal)) return 0.0f;
                v = f.workshop_metal[t];
                break;
            case 4: v = FACTORY_METAL_CAP - f.factory_metal; break;
            case 5: v = BASE_METAL_CAP + f.warehouse_capacity - f.resources.metal; break;
            case 6: v = f.resources.metal; break;
            case 7: {
                const Building* b = in_list(t, f.fuel_plants) ? building_of(f.fuel_plants[t]) : nullptr;
                if (b == nullptr) return 0.0f;
                v = b->store;
                break;
            }
            case 8: {
                const Building* b = in_list(t, f.landing_pads) ? building_of(f.landing_pads[t]) : nullptr;
                if (b == nullptr) return 0.0f;
                v = PAD_CAP - b->store;
                break;
            }
            case 9: {
                if (units.isru_from[u] == -2) {
                    v = f.resources.water;
                    break;
                }
                const Building* b = building_of(std::max<int32_t>(units.isru_from[u], 0));
                if (b == nullptr) return 0.0f;
                v = units.isru_substance[u] == 3 ? b->store2 : b->store;
                break;
            }
            case 10: {
                const int32_t to = std::max<int32_t>(units.isru_to[u], 0);
                if (building_of(to) == nullptr) return 0.0f;
                v = isru_delivery_room(u, static_cast<size_t>(to));
                break;
            }
            default: return 0.0f;
        }
        return std::fmax(v, 0.0f);
    };

    for (size_t u = 0; u < units.size(); u++) {
        if (side_index(units.faction[u]) != faction || !units.live(u)) continue;
        if (units.workshop_shift[u] < 0 && units.fuel_slot[u] < 0 && units.isru_from[u] == -1) continue;
        const bool loaded = units.load[u] > LOAD_PRESENT;

        // 1. Leaving a port.
        uint8_t lane_status = 12;
        if (loaded) lane_status = units.load_kind[u] == 0 ? 10 : units.load_kind[u] == 4 ? 26 : 11;
        if (port_lane_step(u, lane_status)) continue;

        // 2. Queued at a full store.
        if (units.queued[u] != 0) {
            units.service[u] = 0;
            units.ustatus[u] = 4;
            const std::optional<DVec3> slot = port_slot_position(u);
            if (slot && !at_point(u, *slot)) {
                walk(u, *slot);
            } else {
                stop(u);
            }
            continue;
        }

        // 3. No job.
        const uint8_t kind = units.job_kind[u];
        if (kind == 0) {
            if (loaded) {
                // The unit leaves its shift with the load.
                units.workshop_shift[u] = -1;
                units.job_target[u] = -1;
                units.service[u] = 0;
                units.wait_status[u] = 0;
                units.queued[u] = 0;
            } else {
                stop(u);
                if (units.fuel_slot[u] >= 0) {
                    units.ustatus[u] = 27;
                } else {
                    const int32_t w = std::max<int32_t>(units.workshop_shift[u], 0);
                    const float held = in_list(w, f.workshop_regolith) ? f.workshop_regolith[w] : 0.0f;
                    units.ustatus[u] = held >= BASE_REGOLITH_CAP + f.warehouse_capacity ? 3 : 2;
                }
            }
            continue;
        }

        // 4. No port yet.
        const int32_t port = units.endpoint[u];
        if (!valid_port(port) || units.approach_rank[u] >= port_lane_points[port].size()) {
            units.has_move[u] = 0;
            units.ustatus[u] = 1;
            continue;
        }

        // 5. The waiting place; a unit that has stood still long enough close by has arrived.
        const DVec3 place = port_lane_points[port][units.approach_rank[u]];
        const bool at_place = at_point(u, place) || (units.still_ticks[u] > STILL_ARRIVE_TICKS &&
                                                     ground_distance_m(units.normal[u], place) < STILL_ARRIVE_M);
        const KindStatus st = kind_status(kind);

        // 6. Not first in line.
        if (units.approach_rank[u] != 0) {
            units.service[u] = 0;
            if (at_place) {
                units.ustatus[u] = st.queue;
                stop(u);
            } else {
                units.ustatus[u] = st.moving;
                walk(u, place);
            }
            continue;
        }

        // 7. First in line, still walking.
        if (!at_place && units.service[u] == 0) {
            units.ustatus[u] = st.moving;
            walk(u, place);
            continue;
        }

        // 8. At the head of the line or in service.
        stop(u);
        const float a = available(u);
        const bool delivery = simulation::is_delivery_job(kind);
        const Port& pr = ports[port];
        if (a <= LOAD_PRESENT) {
            units.service[u] = 0;
            units.ustatus[u] = st.stall;
            if (delivery || pr.inset > 0.0) {
                leave_port(u);
                units.wait_timer[u] = STALL_WAIT_TICKS;
                units.wait_status[u] = st.stall;
            }
            continue;
        }
        if (units.service[u] == 0 && !port_is_free(static_cast<size_t>(port), u)) {
            units.ustatus[u] = st.queue;
            continue;
        }
        units.ustatus[u] = delivery ? 19 : 18;
        if (pr.inset > 0.0) {
            if (units.service[u] < DOCK_WAIT_TICKS) {
                units.service[u]++;
                continue;
            }
            const DVec3 dock = simulation::port_dock_point(pr);
            if (!at_point(u, dock)) {
                units.has_move[u] = 1;
                units.move_target[u] = dock;
                units.attack_unit[u] = -1;
                units.service[u] = DOCK_WAIT_TICKS;
                continue;
            }
            units.service[u] = sat_add<uint16_t>(units.service[u], 1);
            if (units.service[u] < DOCK_TRANSFER_TICKS) continue;
        } else {
            units.service[u] = sat_add<uint16_t>(units.service[u], 1);
            if (units.service[u] < PAD_TRANSFER_TICKS) continue;
        }

        // 9. The transfer.
        const int32_t c = units.job_target[u];
        const auto colony = [&]() -> size_t {
            if (const std::optional<size_t> k = colony_of_port(faction, static_cast<size_t>(port))) return *k;
            return static_cast<size_t>(std::max<int32_t>(c, 0));
        };
        float& load = units.load[u];
        switch (kind) {
            case 1: {
                const float taken = take_from_colony(faction, colony(), RESOURCE_REGOLITH,
                                                     std::fmin(f.resources.regolith, COLONY_FETCH_MAX));
                f.resources.regolith -= taken;
                load = taken;
                units.load_kind[u] = 0;
                break;
            }
            case 2: {
                const float x = std::fmin(load, a);
                if (in_list(c, f.workshop_regolith)) f.workshop_regolith[c] += x;
                load -= x;
                break;
            }
            case 3: {
                const float x = in_list(c, f.workshop_metal) ? std::fmin(f.workshop_metal[c], WORKSHOP_FETCH_MAX) : 0.0f;
                if (in_list(c, f.workshop_metal)) f.workshop_metal[c] -= x;
                load = x;
                units.load_kind[u] = 1;
                break;
            }
            case 4: {
                const float x = std::fmin(load, a);
                f.factory_metal += x;
                load -= x;
                break;
            }
            case 5: {
                const float accepted = store_into_colony(faction, colony(), RESOURCE_METAL, std::fmin(load, a));
                f.resources.metal += accepted;
                load -= accepted;
                break;
            }
            case 6: {
                const size_t k = colony();
                const float taken = take_from_colony(faction, k, RESOURCE_METAL, std::fmin(a, COLONY_FETCH_MAX));
                if (taken <= LOAD_PRESENT) remember_empty_store(u, k);
                f.resources.metal -= taken;
                load = taken;
                units.load_kind[u] = 3;
                break;
            }
            case 7: {
                const float x = std::fmin(a, FUEL_FETCH_MAX);
                if (Building* b = in_list(c, f.fuel_plants) ? building_of(f.fuel_plants[c]) : nullptr) {
                    b->store = std::fmax(b->store - x, 0.0f);
                }
                load = x;
                units.load_kind[u] = 4;
                break;
            }
            case 8: {
                const float x = std::fmin(load, a);
                if (Building* b = in_list(c, f.landing_pads) ? building_of(f.landing_pads[c]) : nullptr) {
                    b->store = std::fmin(b->store + x, PAD_CAP);
                }
                load -= x;
                break;
            }
            case 9: {
                const uint8_t s = units.isru_substance[u];
                float x = 0.0f;
                if (units.isru_from[u] == -2) {
                    x = std::fmin(std::fmax(f.resources.water, 0.0f), ISRU_FETCH_MAX);
                    if (const std::optional<size_t> k = colony_of_port(faction, static_cast<size_t>(port))) {
                        x = take_from_colony(faction, *k, RESOURCE_WATER, x);
                    }
                    f.resources.water -= x;
                } else if (Building* b = building_of(units.isru_from[u])) {
                    float& field = s == 3 ? b->store2 : b->store;
                    const float v = std::fmax(field, 0.0f);
                    x = std::fmin(v, ISRU_FETCH_MAX);
                    field = std::fmax(v - x, 0.0f);
                }
                load = x;
                units.load_kind[u] = static_cast<uint8_t>(10 + s);
                leave_port(u);
                continue;
            }
            case 10: {
                if (Building* b = building_of(units.isru_to[u])) {
                    const uint8_t s = units.isru_substance[u];
                    const float cap = b->kind == BuildingKind::FuelPlant ? 450.0f
                                                                         : std::fmax(spec(b->kind).store_cap, 200.0f);
                    float& feed = (s == 2 || s == 3) ? b->feed_b : b->feed_a;
                    feed = std::fmin(load + feed, cap);
                }
                // What does not fit is lost.
                load = 0.0f;
                units.load_kind[u] = 0;
                leave_port(u);
                continue;
            }
            default: break;
        }
        units.service[u] = 0;
        if (delivery && load > LOAD_PRESENT) continue;
        load = std::fmax(load, 0.0f);
        set_job(u, 0, -1);
        leave_port(u);
    }
}

}  // namespace vesk

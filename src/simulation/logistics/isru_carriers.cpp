// ISRU carriers: one trip each, moving CO2, H2, O2, CH4 or water from a plant (or the colony
// stores) to the plant that asked for it.

#include <algorithm>
#include <array>
#include <compare>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/env.h"
#include "core/numeric.h"
#include "simulation/logistics/building_removal.h"
#include "simulation/logistics/fuel_carriers.h"
#include "simulation/logistics/job_kinds.h"
#include "simulation/simulation.h"

namespace vesk::simulation {
namespace {

constexpr float ISRU_CARRIERS_LOAD_PRESENT = 0.001f;
constexpr uint8_t ISRU_CARRIERS_FIRST_ISRU_LOAD_KIND = 10;

constexpr uint8_t CO2 = 1;
constexpr uint8_t H2 = 2;
constexpr uint8_t O2 = 3;
constexpr uint8_t CH4 = 4;
constexpr uint8_t WATER = 5;
constexpr uint8_t SUBSTANCES = 5;

// A feed below this share of its capacity asks for more.
constexpr float ASK_BELOW = 0.95f;
// The smallest stock worth a trip: a quarter of a carrier's 150 kg, and for H2 its share of
// the Sabatier mixture.
constexpr float MIN_SOURCE_KG = 37.5f;
constexpr float MIN_H2_SOURCE_KG = 9.375f;
constexpr float FUEL_PLANT_FEED_CAP = 450.0f;
constexpr float FUEL_PLANT_WATER_CAP = 200.0f;
constexpr float MIN_SIDE_WATER = 40.0f;
// Water requests come "from" -1 and the route stores -2.
constexpr int32_t FROM_STORES = -1;

constexpr uint64_t DEBUG_PERIOD_TICKS = 1800;

struct Request {
    int32_t to;
    int32_t from;
    uint8_t substance;
    float fill;
    uint32_t serving = 0;  // carriers already bringing this substance there
};

bool valid_building(const Simulation& sim, int64_t i) {
    return i >= 0 && static_cast<uint64_t>(i) < sim.buildings.size();
}

// The side's plants of one kind from a derived list, in list order.
std::vector<size_t> plants_of(const Simulation& sim, const std::vector<uint64_t>& list, BuildingKind kind) {
    std::vector<size_t> out;
    for (const uint64_t i : list) {
        if (i < sim.buildings.size() && sim.buildings[i].kind == kind) out.push_back(static_cast<size_t>(i));
    }
    return out;
}

// The plant with the most in the chosen store, the later one on ties.
template <typename Store>
size_t fullest(const Simulation& sim, const std::vector<size_t>& plants, Store store) {
    size_t best = plants.front();
    for (size_t k = 1; k < plants.size(); k++) {
        if (store(sim.buildings[plants[k]]) >= store(sim.buildings[best])) best = plants[k];
    }
    return best;
}

float feed_cap(BuildingKind kind) { return nmax(spec(kind).store_cap, 1.0f); }

std::vector<Request> requests_of(const Simulation& sim, size_t side) {
    const FactionState& f = sim.factions[side];
    std::vector<Request> out;
    if (f.isru_plants.empty() && f.fuel_plants.empty()) return out;
    const std::vector<size_t> compressors = plants_of(sim, f.isru_plants, BuildingKind::Compressor);
    const std::vector<size_t> electrolyzers = plants_of(sim, f.isru_plants, BuildingKind::Electrolyzer);
    const std::vector<size_t> sabatiers = plants_of(sim, f.isru_plants, BuildingKind::Sabatier);
    const std::vector<size_t> fuel_plants = plants_of(sim, f.fuel_plants, BuildingKind::FuelPlant);
    const auto store = [](const Building& b) { return b.store; };
    const auto store2 = [](const Building& b) { return b.store2; };
    const auto ask = [&](size_t to, int32_t from, uint8_t substance, float fill) {
        out.push_back({static_cast<int32_t>(to), from, substance, fill});
    };
    const bool water_to_spare = f.resources.water > MIN_SIDE_WATER;

    for (const size_t t : sabatiers) {
        const Building& b = sim.buildings[t];
        const float cap = feed_cap(b.kind);
        if (b.feed_a < ASK_BELOW * cap && !compressors.empty()) {
            const size_t c = fullest(sim, compressors, store);
            if (sim.buildings[c].store >= MIN_SOURCE_KG) ask(t, static_cast<int32_t>(c), CO2, b.feed_a / cap);
        }
        if (b.feed_b < ASK_BELOW * cap && !electrolyzers.empty()) {
            const size_t e = fullest(sim, electrolyzers, store);
            if (sim.buildings[e].store >= MIN_H2_SOURCE_KG) ask(t, static_cast<int32_t>(e), H2, b.feed_b / cap);
        }
    }
    for (const size_t p : fuel_plants) {
        const Building& b = sim.buildings[p];
        const float cap = FUEL_PLANT_FEED_CAP;
        if (!sabatiers.empty() && b.feed_a < ASK_BELOW * cap) {
            const size_t s = fullest(sim, sabatiers, store);
            if (sim.buildings[s].store >= MIN_SOURCE_KG) ask(p, static_cast<int32_t>(s), CH4, b.feed_a / cap);
        }
        if (b.feed_b < ASK_BELOW * cap && !electrolyzers.empty()) {
            const size_t e = fullest(sim, electrolyzers, store2);
            if (sim.buildings[e].store2 >= MIN_SOURCE_KG) ask(p, static_cast<int32_t>(e), O2, b.feed_b / cap);
        }
    }
    // Without a Sabatier a FuelPlant burns CH4 alone, made from water.
    if (sabatiers.empty()) {
        for (const size_t p : fuel_plants) {
            const Building& b = sim.buildings[p];
            const float cap = nmax(spec(b.kind).store_cap, FUEL_PLANT_WATER_CAP);
            if (b.feed_a < ASK_BELOW * cap && water_to_spare) ask(p, FROM_STORES, WATER, b.feed_a / cap);
        }
    }
    for (const size_t e : electrolyzers) {
        const Building& b = sim.buildings[e];
        const float cap = feed_cap(b.kind);
        if (b.feed_a < ASK_BELOW * cap && water_to_spare) ask(e, FROM_STORES, WATER, b.feed_a / cap);
    }
    return out;
}

bool is_carrier(const UnitColumns& c, size_t u, size_t side) {
    return side_index(c.faction[u]) == side && c.isru_from[u] != -1;
}

// A route whose unit died, whose end left the building list, or whose source ran dry before
// loading is cancelled, and an ISRU load with it.
void check_routes(Simulation& sim, size_t side) {
    UnitColumns& c = sim.units;
    const float water = sim.factions[side].resources.water;
    for (size_t u = 0; u < c.size(); u++) {
        if (!is_carrier(c, u, side)) continue;
        const int32_t from = c.isru_from[u];
        const bool ends_valid = (from == ISRU_FROM_STORES || valid_building(sim, from)) &&
                                valid_building(sim, c.isru_to[u]);
        bool keep = c.live(u) && ends_valid;
        if (keep && c.load[u] <= ISRU_CARRIERS_LOAD_PRESENT && c.exiting[u] == 0) {
            float held = water;
            if (from != ISRU_FROM_STORES) {
                const Building& b = sim.buildings[static_cast<size_t>(from)];
                held = c.isru_substance[u] == O2 ? b.store2 : b.store;
            }
            keep = held > ISRU_CARRIERS_LOAD_PRESENT;
        }
        if (!keep) cancel_isru_route(sim, u);
    }
}

// Carriers per (destination, substance), counted once a tick; index to * SUBSTANCES + s - 1.
std::vector<uint32_t> count_serving(const Simulation& sim, size_t side) {
    const UnitColumns& c = sim.units;
    std::vector<uint32_t> counts(sim.buildings.size() * SUBSTANCES, 0);
    for (size_t u = 0; u < c.size(); u++) {
        if (!is_carrier(c, u, side)) continue;
        const uint8_t s = c.isru_substance[u];
        if (!valid_building(sim, c.isru_to[u]) || s < CO2 || s > WATER) continue;
        counts[static_cast<size_t>(c.isru_to[u]) * SUBSTANCES + s - 1]++;
    }
    return counts;
}

size_t serving_slot(const Request& r) { return static_cast<size_t>(r.to) * SUBSTANCES + r.substance - 1; }

void debug_line(const Simulation& sim, size_t side, const std::vector<Request>& requests) {
    std::string items;
    for (const Request& r : requests) {
        items += fmt::format("[{}→{} вещ{} буфер {}%] ", r.from, r.to, r.substance, r.fill * 100.0f);
    }
    std::array<uint32_t, SUBSTANCES> carriers{};
    const UnitColumns& c = sim.units;
    for (size_t u = 0; u < c.size(); u++) {
        const uint8_t s = c.isru_substance[u];
        if (is_carrier(c, u, side) && s >= CO2 && s <= WATER) carriers[s - 1]++;
    }
    fmt::print(stderr, "ISRUDBG t{} заявок {}: {}| развозчиков по веществам CO2 {} H2 {} O2 {} CH4 {} вода {}\n",
               sim.tick, requests.size(), items, carriers[0], carriers[1], carriers[2], carriers[3], carriers[4]);
}

DVec3 source_point(const Simulation& sim, size_t side, int32_t from) {
    if (from != FROM_STORES) return sim.buildings[static_cast<size_t>(from)].normal;
    const FactionState& f = sim.factions[side];
    return f.colony_centres.empty() ? sim.home_sites[side] : f.colony_centres.front();
}

// Requests in order of service: the least served first, then the emptiest.
void assign(Simulation& sim, size_t side, std::vector<Request>& requests, size_t idle) {
    if (requests.empty()) return;
    UnitColumns& c = sim.units;
    size_t existing = 0;
    for (size_t u = 0; u < c.size(); u++) existing += is_carrier(c, u, side) ? 1 : 0;
    const size_t quota = 8 + std::min<size_t>(idle / 3, 10);
    if (existing >= quota) return;
    const uint32_t per_target = idle < 8 ? 1 : idle < 18 ? 2 : 3;

    std::vector<uint32_t> serving = count_serving(sim, side);
    for (Request& r : requests) r.serving = serving[serving_slot(r)];
    std::stable_sort(requests.begin(), requests.end(), [](const Request& a, const Request& b) {
        if (a.serving != b.serving) return a.serving < b.serving;
        return std::strong_order(a.fill, b.fill) < 0;
    });

    FreeUnits free = free_units(sim, side);
    // Every request examined uses up one place of the quota, served or skipped.
    size_t remaining = quota - existing;
    for (const Request& r : requests) {
        if (remaining == 0) break;
        remaining--;
        const uint32_t limit = r.substance == WATER ? std::max<uint32_t>(per_target, 2) : per_target;
        uint32_t& count = serving[serving_slot(r)];
        if (count >= limit) continue;
        count++;
        const std::optional<size_t> u = take_nearest(free, source_point(sim, side, r.from));
        if (!u) break;
        sim.clear_unit_task(*u);
        c.isru_from[*u] = r.from == FROM_STORES ? ISRU_FROM_STORES : r.from;
        c.isru_to[*u] = r.to;
        c.isru_substance[*u] = r.substance;
        c.load[*u] = 0.0f;
        c.exiting[*u] = 0;
    }
}

// One trip per route: fetch, deliver, and the route ends once the load is gone.
void mark_jobs(Simulation& sim, size_t side) {
    UnitColumns& c = sim.units;
    for (size_t u = 0; u < c.size(); u++) {
        if (!is_carrier(c, u, side) || !c.live(u) || c.exiting[u] != 0) continue;
        if (c.load[u] > ISRU_CARRIERS_LOAD_PRESENT && c.load_kind[u] >= ISRU_CARRIERS_FIRST_ISRU_LOAD_KIND) {
            sim.set_job(u, JOB_ISRU_DELIVER, std::max<int32_t>(c.isru_to[u], 0));
        } else if (c.job_kind[u] == JOB_ISRU_DELIVER) {
            cancel_isru_route(sim, u);
        } else {
            sim.set_job(u, JOB_ISRU_FETCH, c.isru_from[u]);
        }
    }
}

}  // namespace

void isru_carriers(Simulation& sim, size_t side) {
    // The requests read only the buildings, which the route check leaves alone. The idle count
    // is taken before the check, and only when there is a request to draft for.
    std::vector<Request> requests = requests_of(sim, side);
    size_t idle = 0;
    if (!requests.empty()) {
        // Dead units without a task count as idle too.
        for (size_t u = 0; u < sim.units.size(); u++) {
            if (side_index(sim.units.faction[u]) == side && sim.unit_is_free(u)) idle++;
        }
    }
    check_routes(sim, side);
    if (side == 0 && sim.tick % DEBUG_PERIOD_TICKS == 0 && env::flag_once("VESK_ISRUDBG")) {
        debug_line(sim, side, requests);
    }
    assign(sim, side, requests, idle);
    mark_jobs(sim, side);
}

}  // namespace vesk::simulation

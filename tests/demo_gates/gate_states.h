#pragma once
// State answers and snapshots for the watching gates' tests: the seeded full colony with its
// propellant plant as `Query::State` shows it, and snapshots with a few units.

#include <cmath>
#include <string_view>

#include "demo_gates/state_probes.h"
#include "simulation/snapshot.h"

namespace vesk::demo_gates::testing {

// A point `m` metres along the ground from the north pole, towards +x.
inline Json normal_at(double m) {
    const double a = m / PLANET_RADIUS_M;
    return Json::array({std::sin(a), 0.0, std::cos(a)});
}

inline Json building_entry(std::string_view kind, uint64_t idx, double at_m) {
    return Json{{"idx", idx},           {"kind", kind},   {"normal", normal_at(at_m)}, {"operational", true},
                {"powered", true},      {"enabled", true}, {"store", 0.0},             {"store2", 0.0},
                {"feed_a", 0.0},        {"feed_b", 0.0}};
}

// The nine-building colony with its pad at 0 m, the fuel plant 55 m away and the propellant
// plant beyond; a parked hopper with a full tank; 40 units.
inline Json plant_colony_state(uint64_t tick) {
    Json b = Json::array();
    const char* kinds[] = {"MainBase", "Warehouse", "Fabricator", "TessFactory", "Reactor", "Reactor", "Extractor"};
    uint64_t idx = 0;
    for (const char* k : kinds) {
        b.push_back(building_entry(k, idx, 60.0 + 10.0 * static_cast<double>(idx)));
        ++idx;
    }
    b.push_back(building_entry("LandingPad", idx++, 0.0));
    b.push_back(building_entry("FuelPlant", idx++, 55.0));
    b.push_back(building_entry("Compressor", idx++, 150.0));
    b.push_back(building_entry("Electrolyzer", idx++, 160.0));
    b.push_back(building_entry("Sabatier", idx++, 170.0));
    Json hopper = {{"pad_idx", 7},      {"normal", normal_at(0.0)}, {"heading", {1, 0, 0}}, {"alt_m", 0.0},
                   {"fuel_kg", 7600.0}, {"passengers", 0},         {"eta_s", 0.0},         {"pitch", 0.0},
                   {"throttle", 0.0},   {"speed_mps", 0.0},        {"vspeed_mps", 0.0},    {"faction", 0},
                   {"state", 0}};
    return Json{{"tick", tick},        {"alive_own", 40},   {"own_buildings", b}, {"power_balance", 12.5},
                {"water", 500.0},      {"metal", 2000.0},   {"regolith", 2000.0}, {"hoppers", Json::array({hopper})}};
}

// The first entry of the kind (the test's own mistake throws).
inline Json& entry_of(Json& state, std::string_view kind) {
    for (Json& e : state["own_buildings"])
        if (e["kind"] == kind) return e;
    throw std::runtime_error("no such building");
}

inline void drop_kind(Json& state, std::string_view kind) {
    Json& list = state["own_buildings"];
    for (auto it = list.begin(); it != list.end();)
        it = (*it)["kind"] == kind ? list.erase(it) : it + 1;
}

// A snapshot of `n` live side-0 units at the north pole, none with a status.
inline WorldSnapshot units_snapshot(size_t n) {
    WorldSnapshot s;
    s.normal.assign(n, DVec3{0.0, 0.0, 1.0});
    s.heading.assign(n, DVec3{1.0, 0.0, 0.0});
    s.faction.assign(n, 0);
    s.state.assign(n, 1);
    s.ground_height.assign(n, 0.0);
    s.ustatus.assign(n, 0);
    s.unit_site_flags.assign(n, 0);
    s.port_busy.assign(n, 0);
    s.anim_speed.assign(n, 0.0f);
    return s;
}

// One unit of side 0 carrying a cryo tank when `tanker` is set.
inline WorldSnapshot tanker_snapshot(bool tanker) {
    WorldSnapshot s = units_snapshot(2);
    s.faction[1] = 1;
    s.ustatus[1] = 26;  // the other side's carrier never counts
    if (tanker) s.ustatus[0] = 26;
    return s;
}

}  // namespace vesk::demo_gates::testing

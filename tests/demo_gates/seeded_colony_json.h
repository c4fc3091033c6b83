#pragma once
// The state answer of a seeded full colony, with the field names the bus's state JSON uses:
// nine finished, powered buildings, 40 living own units and a parked, fuelled hopper on the pad.

#include <cmath>
#include <stdexcept>

#include "demo_gates/state_probes.h"

namespace vesk::demo_gates::testing {

// A point `m` metres along the ground from the +z axis, towards +x.
inline Json normal_at(double m) {
    const double a = m / PLANET_RADIUS_M;
    return Json::array({std::sin(a), 0.0, std::cos(a)});
}

inline Json seeded_building(const char* kind, uint64_t idx, double at_m) {
    return Json{{"idx", idx},        {"kind", kind},    {"normal", normal_at(at_m)}, {"operational", true},
                {"powered", true},   {"enabled", true}, {"store", 0.0},              {"store2", 0.0},
                {"feed_a", 0.0},     {"feed_b", 0.0}};
}

inline Json parked_hopper(uint8_t faction = 0) {
    return Json{{"faction", faction}, {"state", 0},        {"normal", normal_at(0.0)}, {"heading", {1.0, 0.0, 0.0}},
                {"alt_m", 0.0},       {"fuel_kg", 7600.0}, {"refuel_kg_s", 0.0},       {"passengers", 0},
                {"eta_s", 0.0},       {"pitch", 0.0},      {"throttle", 0.0},          {"speed_mps", 0.0},
                {"vspeed_mps", 0.0},  {"pad_idx", 7}};
}

// The pad stands at 0 m (index 7), the fuel plant 55 m away.
inline Json seeded_colony_state(uint64_t tick, uint8_t faction = 0) {
    Json b = Json::array();
    const char* kinds[] = {"MainBase", "Warehouse", "Fabricator", "TessFactory", "Reactor", "Reactor", "Extractor"};
    uint64_t idx = 0;
    for (const char* k : kinds) {
        b.push_back(seeded_building(k, idx, 60.0 + 10.0 * static_cast<double>(idx)));
        ++idx;
    }
    b.push_back(seeded_building("LandingPad", idx++, 0.0));
    b.push_back(seeded_building("FuelPlant", idx++, 55.0));
    return Json{{"tick", tick},          {"units", 80},          {"alive_player", 40}, {"alive_enemy", 40},
                {"alive_own", 40},       {"alive_other", 40},    {"selected", 0},      {"buildings", 18},
                {"energy", 200},         {"metal", 2000},        {"regolith", 2000},   {"water", 500.0},
                {"power_balance", 200},  {"tessarin_built", 0},  {"own_buildings", b},
                {"hoppers", Json::array({parked_hopper(faction)})}};
}

inline Json& own_hopper(Json& state) { return state["hoppers"][0]; }

}  // namespace vesk::demo_gates::testing

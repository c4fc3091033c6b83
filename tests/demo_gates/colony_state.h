#pragma once
// Scripted state answers for the gates: the seeded full colony with its parked hopper, in the
// field names the bus's state answer uses.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "demo_gates/state_probes.h"

namespace vesk::demo_gates::testing {

// A point `m` metres along the ground from the north pole, towards +x.
inline Json normal_at(double m) {
    const double a = m / PLANET_RADIUS_M;
    return Json::array({std::sin(a), 0.0, std::cos(a)});
}

inline Json colony_building(const char* kind, uint64_t idx, double at_m) {
    return Json{{"idx", idx},          {"kind", kind},  {"normal", normal_at(at_m)}, {"operational", true},
                {"powered", true},     {"enabled", true}, {"store", 0.0}, {"store2", 0.0},
                {"feed_a", 0.0},       {"feed_b", 0.0}};
}

// A hopper of side `faction` parked on the pad (index 7) at 0 m with a full tank.
inline Json parked_hopper(uint8_t faction = 0) {
    return Json{{"faction", faction}, {"state", 0},        {"normal", normal_at(0.0)}, {"heading", {1, 0, 0}},
                {"alt_m", 0.0},       {"fuel_kg", 7600.0}, {"refuel_kg_s", 0.0},       {"passengers", 0},
                {"eta_s", 0.0},       {"pitch", 0.0},      {"throttle", 0.0},          {"speed_mps", 0.0},
                {"vspeed_mps", 0.0},  {"pad_idx", 7}};
}

// The colony at tick `tick`: the pad (index 7) at 0 m, the plant 55 m away, the hopper parked
// on the pad with a full tank.
inline Json colony_state(uint64_t tick = 3, uint8_t faction = 0) {
    Json b = Json::array();
    const char* kinds[] = {"MainBase", "Warehouse", "Fabricator", "TessFactory", "Reactor", "Reactor", "Extractor"};
    uint64_t idx = 0;
    for (const char* k : kinds) {
        b.push_back(colony_building(k, idx, 60.0 + 10.0 * static_cast<double>(idx)));
        ++idx;
    }
    b.push_back(colony_building("LandingPad", idx++, 0.0));
    b.push_back(colony_building("FuelPlant", idx++, 55.0));
    return Json{{"tick", tick},          {"units", 80},        {"alive_player", 40},   {"alive_enemy", 40},
                {"alive_own", 40},       {"alive_other", 40},  {"selected", 0},        {"buildings", 9},
                {"energy", 100.0},       {"metal", 2000.0},    {"regolith", 2000.0},   {"water", 500.0},
                {"power_balance", 12.5}, {"tessarin_built", 0}, {"own_buildings", b},
                {"hoppers", Json::array({parked_hopper(faction)})}};
}

inline Json& hopper_of(Json& state) { return state["hoppers"][0]; }

// A fresh empty folder under the system's temporary folder, named after the test.
inline std::filesystem::path fresh_folder(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("vesk_gate_" + name);
    std::filesystem::remove_all(dir);
    return dir;
}

}  // namespace vesk::demo_gates::testing

#pragma once
// State answers and snapshots for the watching gates' tests: the seeded full colony with its
// propellant plant as `Query::State` shows it, and snapshots with a few units.

#include <cstdint>
#include <string_view>
#include <vector>

#include "colony_state.h"
#include "demo_gates/state_probes.h"
#include "simulation/snapshot.h"

namespace vesk::demo_gates::testing {

// The nine-building colony with its pad at 0 m, the fuel plant 55 m away and the propellant
// plant beyond; a parked hopper with a full tank; 40 units.
inline Json plant_colony_state(uint64_t tick) {
    Json s = colony_state(tick);
    Json& b = s["own_buildings"];
    uint64_t idx = b.size();
    b.push_back(colony_building("Compressor", idx++, 150.0));
    b.push_back(colony_building("Electrolyzer", idx++, 160.0));
    b.push_back(colony_building("Sabatier", idx++, 170.0));
    return s;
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

// The ticks a gate's frames see, for a status line due every 1,800 ticks: two frames on one
// tick, slow frames stepping past a multiple, one stepping over two; and the ticks of the
// frames that give the line, once per multiple reached.
inline const std::vector<uint64_t> STATUS_CADENCE_FRAMES = {0, 0, 2, 1799, 1803, 1803, 1810, 3650, 9000, 9001};
inline const std::vector<uint64_t> STATUS_CADENCE_PRINTED = {0, 1803, 3650, 9000};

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

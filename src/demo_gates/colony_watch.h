#pragma once
// COLONYWATCH: every period it summarises both sides, then flies the camera over every colony
// (one per main base): an overview, at which it counts the residents by what they do and the
// buildings by kind, and four side views, each photographed. It never ends the run.

#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/port_hopper.h"
#include "simulation/snapshot.h"

namespace vesk::demo_gates {

inline constexpr double COLONY_RADIUS_M = 260.0;
inline constexpr size_t COLONY_VIEWS = 5;

// What the overview counts around one main base.
struct ColonyCensus {
    uint64_t residents = 0;
    uint64_t waiting = 0;
    uint64_t reserve = 0;
    uint64_t store_full = 0;
    uint64_t guard = 0;
    uint64_t built = 0;
    uint64_t under_construction = 0;
    std::string kinds;  // "{name}×{count}" sorted by name, joined by blanks
};

ColonyCensus count_colony(const WorldSnapshot& s, uint8_t side, const DVec3& base);
// " ПУСТАЯ-КОЛОНИЯ", " ПРОБЛЕМА-ТОЛПА" or nothing.
std::string_view colony_mark(const ColonyCensus& c);
std::string colony_line(uint8_t side, uint64_t colony, const ColonyCensus& c);
std::string side_line(const WorldSnapshot& s, uint8_t side);
// The focus of a view: the base moved along the ground to the view's side.
DVec3 view_focus(const ColonyShot& shot);
std::string colony_shot_name(uint32_t cycle, const ColonyShot& shot);

void colony_watch_step(ColonyWatch& g, GatePort& port, const WorldSnapshot& snap, float dt);

}  // namespace vesk::demo_gates

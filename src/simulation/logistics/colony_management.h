#pragma once
// Colony management: idle units are sent to dig, units whose group move is over are released,
// the rest are parked round their main base (or posted as guards), and surplus hands move from
// the most crowded colony of a side to the thinnest one.

#include <cstddef>
#include <cstdint>

#include "geo/sphere.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// The colony id of the side's Operational main base (with a colony id) nearest to p by chord,
// first in building order on ties; 0 when the side has none.
uint32_t colony_id_at(const Simulation& sim, size_t side, const DVec3& p);

// Where unit u parks round a base: golden-angle spiral, 55 m + 20 m steps (guard mode 100 m +
// 25 m steps) by u mod 3.
DVec3 parking_spot(const DVec3& base, size_t u, bool guard_mode);

// Sends idle units of the side to dig at deposits whose goods the side wants.
void assign_colony_work(Simulation& sim, size_t side);
// Gives the side's extractor buildings the carriers they need to fetch their output.
void plan_hauling(Simulation& sim, size_t side);
// Clears `group` of the side's units whose group move is over and that hold no task.
void clear_idle_roles(Simulation& sim, size_t side);
// Parks the side's idle units round their base; in guard mode and war, posts up to 24 guards.
void park_idle_units(Simulation& sim, size_t side, bool guard_mode);
// Moves free hands from the most crowded colony of the side to the thinnest one.
void rebalance_colonies(Simulation& sim, size_t side);

}  // namespace vesk::simulation

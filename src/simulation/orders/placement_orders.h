#pragma once
// Building placement and removal orders: PlaceBuilding lays a paid construction site after
// the colony, terrain, rock and deposit rules; RemoveBuilding demolishes one of the side's
// buildings for a partial refund.

#include "command/command.h"
#include "simulation/site_rules.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

void apply_arm(Simulation& sim, const cmd::PlaceBuilding& c);
void apply_arm(Simulation& sim, const cmd::RemoveBuilding& c);

}  // namespace vesk::simulation

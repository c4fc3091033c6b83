#pragma once
// Building placement and removal orders: PlaceBuilding lays a paid construction site after
// the colony, terrain, rock and deposit rules; RemoveBuilding demolishes one of the side's
// buildings for a partial refund.

#include <optional>
#include <string_view>

#include "command/command.h"
#include "simulation/site_rules.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// The terrain, rock, neighbour and deposit rules of a site in this world (check_placement with
// the world's inputs), as PlaceBuilding applies them after the colony rules: the first rule a
// building of kind k at n breaks, or none.
std::optional<std::string_view> site_refusal(const Simulation& sim, BuildingKind k, const DVec3& n);

void apply_arm(Simulation& sim, const cmd::PlaceBuilding& c);
void apply_arm(Simulation& sim, const cmd::RemoveBuilding& c);

}  // namespace vesk::simulation

#pragma once
// The frame's building and deposit lists: the newest snapshot's buildings as world records and
// its deposits, in world order, so that a record's position is its index in the world. The
// executor, the queries and the placement checks read them instead of taking a snapshot each.

#include <span>
#include <vector>

#include "world/records.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// The snapshot's buildings as records; fields the snapshot does not carry stay at their defaults.
std::vector<Building> frame_buildings(const WorldSnapshot& s);
std::vector<Building> frame_buildings(std::span<const SnapshotBuilding> entries);

}  // namespace vesk::app

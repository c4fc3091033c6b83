#pragma once
// Records of a save turned back into world records: buildings and hoppers, with values that
// cannot be normalised or used replaced by usable ones.

#include <cstddef>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"
#include "world/save_state.h"

namespace vesk::simulation {

// v normalised, or `fallback` when it cannot be.
DVec3 normalized_or(const DVec3& v, const DVec3& fallback);

Building restored_building(const SavedBuilding& s);

// A hopper from its saved record; passenger numbers become the restored units' indices.
Hopper restored_hopper(const SavedHopper& s, const std::vector<size_t>& restored);

}  // namespace vesk::simulation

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

// Hopper `index` from its saved record; passenger numbers become the restored units' indices.
// An altitude or velocity that no flight reaches (not finite, below the ground, beyond a full
// tank's reach) becomes the ground or rest, with a warn line.
Hopper restored_hopper(const SavedHopper& s, size_t index, const std::vector<size_t>& restored);

}  // namespace vesk::simulation

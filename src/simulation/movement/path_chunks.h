#pragma once
// Path thinning: every k-th point of a list.

#include <cstddef>
#include <vector>

#include "geo/sphere.h"

namespace vesk {

// P0, Pk, P2k, … of points; a step of 0 counts as 1.
std::vector<DVec3> collect_step_chunks(const std::vector<DVec3>& points, size_t k);

}  // namespace vesk

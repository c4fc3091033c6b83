#pragma once
// The order in which expedition planning ranks its candidate deposits: a "comes before"
// predicate for a stable sort.

#include <span>

#include "geo/sphere.h"
#include "world/ai_view.h"

namespace vesk {
struct AiColony;
}

namespace vesk::ai_commander {

// Nearest-colony order of expedition candidates: the smaller distance to any colony site
// (then to `current`) first, then the larger amount (f32 total order), then the smaller cell.
bool cmp_by_colony_distance(std::span<const AiColony> colonies, const DVec3& current, const AiVisibleDeposit& a,
                            const AiVisibleDeposit& b);

}  // namespace vesk::ai_commander

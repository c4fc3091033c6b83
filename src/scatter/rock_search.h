#pragma once
// The rock field's two searches, for callers that only ask where the large rocks are: a
// header of its own, without the field's walk and draw requests (std::function).

#include <cstdint>
#include <vector>

#include "geo/sphere.h"
#include "scatter/rock.h"

namespace vesk::scatter {

// True when p lies inside a rock larger than 3 m (within 95 % of its radius).
bool rock_near(uint64_t seed, const DVec3& p);

// The rocks larger than 3 m whose centres lie within angle q of centre, as obstacle circles.
std::vector<Rock> rocks_in_radius(uint64_t seed, const DVec3& centre, double q);

}  // namespace vesk::scatter

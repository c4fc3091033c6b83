#pragma once
// Where a building's gate and rally point lie: units leave a factory through the gate and
// gather at the rally point.

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {

struct GateRally {
    DVec3 gate;
    DVec3 rally;
};

// With n the normal, h the heading projected into the tangent plane at n (its east and north
// components, renormalised; east when it has none) and r the kind's radius: gate =
// normalise(n + (r + 2)/R·h); rally = the building's rally when set (normalised), else
// normalise(n + (r + 12)/R·h).
GateRally building_frame(const Building& b);

}  // namespace vesk

#pragma once
// One order the markers show, as the frame hands it over: a record of its own, so that the
// frame's state holds the lists without the markers' geometry.

#include <vector>

#include "geo/sphere.h"

namespace vesk::markers {

// One shown order: its target and the route from its origin (may be empty or one point).
struct MarkerOrder {
    DVec3 target{0.0, 1.0, 0.0};
    std::vector<DVec3> route;
    bool operator==(const MarkerOrder&) const = default;
};

}  // namespace vesk::markers

#pragma once
// A large rock of the field as an obstacle circle (a header of its own: records that keep
// rocks need neither the field's walk nor its draw requests).

#include "geo/sphere.h"

namespace vesk::scatter {

// A large rock as an obstacle circle: unit centre, radius in radians (92 % of the rock).
struct Rock {
    DVec3 centre{0.0, 1.0, 0.0};
    double radius = 0.0;
    bool operator==(const Rock&) const = default;
};

}  // namespace vesk::scatter

#pragma once
// Points on the ground for the application's tests.

#include <cmath>

#include <glm/geometric.hpp>

#include "geo/sphere.h"

namespace vesk::test {

// A site away from the poles and the seams.
inline const DVec3 SITE = glm::normalize(DVec3(0.3, 0.2, 0.9));

// The point d metres of ground east of n.
inline DVec3 east_of(const DVec3& n, double d) {
    const double a = d / R;
    return std::cos(a) * n + std::sin(a) * tangent_basis(n).east;
}

}  // namespace vesk::test

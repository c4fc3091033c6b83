#pragma once
// Where benchmark worlds stand: one point on the sphere and a golden-angle spiral of points
// around it, so that every benchmark lays its units and buildings the same way.

#include <cmath>
#include <cstdint>

#include "geo/sphere.h"

namespace vesk::bench {

inline const DVec3 HERE = normalize(DVec3(0.35, 0.25, 0.9));

// Point i of a spiral filling a disc of max_m metres around HERE.
inline DVec3 around(uint64_t i, double max_m) {
    const double angle = static_cast<double>(i) * 2.399963229728653;
    const double r = max_m * std::sqrt(static_cast<double>(i % 997) / 997.0);
    const TangentBasis b = tangent_basis(HERE);
    return offset_on_sphere(HERE, b.east, b.north, r * std::cos(angle) / R, r * std::sin(angle) / R);
}

}  // namespace vesk::bench

/*
 * Turns a building's position, heading and size into two unit directions, its gate and its rally
 * point.
 */
#include "world/building_frame.h"

#include <glm/geometric.hpp>

namespace vesk {

GateRally building_frame(const Building& b) {
    const DVec3 n = b.normal;
    const TangentBasis tb = tangent_basis(n);
    const DVec3 h = try_normalize(glm::dot(b.heading, tb.east) * tb.east + glm::dot(b.heading, tb.north) * tb.north)
                        .value_or(tb.east);
    const double r = spec(b.kind).radius_m;
    GateRally g;
    // Dividing metres by R gives an offset on the unit sphere, and normalising returns the sum to
    // it. A radius of 8 m puts the gate 10 m out and the default rally 20 m.
    g.gate = normalize(n + ((r + 2.0) / R) * h);
    g.rally = b.rally ? normalize(*b.rally) : normalize(n + ((r + 12.0) / R) * h);
    return g;
}

}  // namespace vesk

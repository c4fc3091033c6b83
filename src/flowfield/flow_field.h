#pragma once
// The flow field of a group move: a grid on the tangent plane whose cells point
// down toward the goal. Record only here; build, trace and sample come with the group moves.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "geo/sphere.h"

namespace vesk {

struct FlowField {
    std::vector<glm::dvec2> dirs;  // dim² unit descent directions (dx, dy), (0, 0) for none
    DVec3 centre{0.0, 1.0, 0.0};
    DVec3 axis_a{0.0, 0.0, 1.0};  // east of tangent_basis(centre): the column direction
    DVec3 axis_b{1.0, 0.0, 0.0};  // north of tangent_basis(centre): the row direction
    double half_size = 0.0;       // metres from the centre to the grid edge
    double cell = 0.0;            // cell edge in metres
    uint64_t dim = 0;             // cells per row and column
    DVec3 goal{0.0, 1.0, 0.0};    // the goal passed to the build, not normalised

    bool operator==(const FlowField&) const = default;
};

}  // namespace vesk

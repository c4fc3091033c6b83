#pragma once
// The flow field of a group move: a grid on the tangent plane whose cells point
// down toward the goal, filled by a shortest-path search from the goal around obstacle
// circles. The field keeps only the directions, not its blocked map or costs.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "geo/sphere.h"
#include "world/records.h"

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

    // The unit tangent direction at p toward the goal; none off the grid or when neither p's
    // cell nor any cell within four rings around it has a direction.
    std::optional<DVec3> sample(const DVec3& p) const;
    // The index in dirs of the cell p lies in; none off the grid.
    std::optional<size_t> cell_of(const DVec3& p) const;

    // Local coordinates of p in metres along axis_a and axis_b.
    glm::dvec2 local(const DVec3& p) const;
    // Centre point of the cell in row r, column q.
    DVec3 cell_point(uint64_t r, uint64_t q) const;

    bool operator==(const FlowField&) const = default;
};

namespace flowfield {

// A field leading to goal from around start, over the circles grown by clearance (radians);
// margin (metres) widens the searched area. None when start and goal are so close that the
// field would be smaller than 25 m, when the goal lies off the grid or in a blocked cell.
std::optional<FlowField> build(const DVec3& goal, const DVec3& start, std::span<const Circle> circles,
                               double clearance, double margin_m);

// Points from start following the field (at most 256 steps), always ending with the goal.
std::vector<DVec3> trace(const FlowField& field, const DVec3& start);

}  // namespace flowfield
}  // namespace vesk

#pragma once
// Tangent-plane cluster grid: a square uniform grid on the tangent plane at a
// cluster's centre whose cells hold unit indices. World creation lays the first one; the
// step's clustering, rebuild and queries come with the simulation step.

#include <cstdint>
#include <vector>

#include "geo/sphere.h"

namespace vesk {

struct ClusterGrid {
    std::vector<std::vector<uint32_t>> cells;  // dim² lists, cell (r, q) at r·dim + q
    DVec3 centre{0.0, 1.0, 0.0};
    DVec3 axis_a{0.0, 0.0, 1.0};  // east of tangent_basis(centre): the column direction
    DVec3 axis_b{1.0, 0.0, 0.0};  // north of tangent_basis(centre): the row direction
    double half_size = 0.0;       // metres from the centre to the grid edge
    double cell = 0.0;            // cell edge in metres
    uint64_t dim = 0;             // cells per row and column (0 only before the first reset)

    // Sets the frame and sizes; the cells are replaced by dim² empty lists only when dim changes.
    void reset(const DVec3& centre, double half_size_m, double cell_m);

    bool operator==(const ClusterGrid&) const = default;
};

}  // namespace vesk

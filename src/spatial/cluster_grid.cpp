/*
 * Places the grid's frame on the sphere and sizes its cell lists.
 */
#include "spatial/cluster_grid.h"

#include <cmath>

#include "core/numeric.h"

namespace vesk {

void ClusterGrid::reset(const DVec3& c, double h, double s) {
    centre = c;
    const TangentBasis basis = tangent_basis(c);
    axis_a = basis.east;
    axis_b = basis.north;
    half_size = h;
    cell = s;
    // Rounding up covers the full width: h 100 and s 30 give 6.67, so 7 cells. With an unchanged
    // dim the lists keep their old indices.
    uint64_t d = sat_cast<uint64_t>(std::ceil(2.0 * h / s));
    if (d == 0) d = 1;
    if (d == dim) return;
    dim = d;
    cells.assign(static_cast<size_t>(d * d), {});
}

}  // namespace vesk

#pragma once
// A finer index of the units one cluster grid holds, at their current positions: square cells
// at least as wide as a search's reach, so that a short search reads 3 × 3 small cells instead
// of the grid's 3 × 3 large ones. Each entry keeps the grid cell its unit was filed in, so a
// search can hand its finds over in the grid's own order (cell by cell, then by index) and the
// sums taken over them stay the same.

#include <cstdint>
#include <span>
#include <vector>

#include "geo/sphere.h"
#include "simulation/movement/cluster_grid.h"

namespace vesk::simulation {

struct FineEntry {
    uint32_t cell = 0;  // the grid cell the unit was filed in, and its row and column
    uint32_t unit = 0;
    uint32_t row = 0;
    uint32_t col = 0;
    DVec3 position{0.0};  // a copy, read in index order instead of scattered
};

struct FineIndex {
    double edge_m = 0.0;                       // small cell edge, above the reach
    int64_t first_col = 0, first_row = 0;      // the box of small cells that holds every entry
    uint64_t cols = 0, rows = 0;
    bool usable = false;                       // false when the units are too scattered for a box
    std::vector<uint32_t> starts;              // per small cell, its first entry; one more at the end
    std::vector<FineEntry> entries;            // grouped by small cell
    std::vector<FineEntry> filed;              // scratch of the build, in filing order
    std::vector<std::pair<int64_t, int64_t>> at;  // scratch: small cell (column, row) of each filed entry

    // Indexes every unit grid g holds, at its position now; reach_m is the longest search.
    void build(const ClusterGrid& g, std::span<const DVec3> positions, double reach_m);

    // The units filed in window w of grid g whose squared chord to p (at the build) is below
    // reach_sq (at most the reach the index was built for), as keys grid cell << 32 | index,
    // sorted: the order in which the window lists them. Only when usable.
    void near(const ClusterGrid& g, const GridWindow& w, const DVec3& p, double reach_sq,
              std::vector<uint64_t>& out) const;
};

}  // namespace vesk::simulation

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

// Where an entry's unit lies now: its small cell and, when it lies on the grid, its grid cell.
// Found from the same projection, so that a search from the unit needs no locate of its own.
struct FineOwnCell {
    int32_t small_col = 0, small_row = 0;
    uint32_t row = 0, col = 0;
    bool on_grid = false;
};

// A unit a search found: its key (grid cell << 32 | index), its squared chord to the search's
// point and its entry.
struct FineFind {
    uint64_t key = 0;
    double chord_sq = 0.0;
    uint32_t entry = 0;
};

// A unit the pair search handed to an entry (its owner), other being the unit's entry: scratch.
struct FineHalf {
    uint32_t owner = 0;
    uint32_t other = 0;
    double chord_sq = 0.0;
};

// An entry as the pair search reads it: position, reach, filed and own grid cell side by side.
struct FinePairPoint {
    DVec3 position{0.0};
    double reach_sq = 0.0;
    uint32_t filed_row = 0, filed_col = 0;
    uint32_t own_row = 0, own_col = 0;
};

struct FineIndex {
    double edge_m = 0.0;                       // small cell edge, above the reach
    int64_t first_col = 0, first_row = 0;      // the box of small cells that holds every entry
    uint64_t cols = 0, rows = 0;
    bool usable = false;                       // false when the units are too scattered for a box
    std::vector<uint32_t> starts;              // per small cell, its first entry; one more at the end
    std::vector<FineEntry> entries;            // grouped by small cell
    std::vector<FineOwnCell> own;              // per entry, where its unit lies now
    std::vector<uint32_t> filed_slot;          // the entries in index order of their units
    std::vector<FineEntry> filed;              // the entries in filing order (index order of units)
    std::vector<FineOwnCell> filed_own;        // scratch: the same for each filed entry
    // near_each's result: entry i's finds are each_finds[each_starts[i], each_starts[i + 1]).
    std::vector<uint32_t> each_starts;
    std::vector<FineFind> each_finds;
    // Scratch of near_each: the halves in search order and then in key order of their other
    // entry; per entry its point, key and rank in key order; per grid cell or rank a start.
    std::vector<FineHalf> halves;
    std::vector<FineHalf> halves_by_key;
    std::vector<FinePairPoint> pair_points;
    std::vector<uint64_t> keys;
    std::vector<uint32_t> key_rank;
    std::vector<uint32_t> rank_starts;
    std::vector<std::pair<uint64_t, uint32_t>> key_order;

    // Indexes every unit grid g holds, at its position now; reach_m is the longest search.
    void build(const ClusterGrid& g, std::span<const DVec3> positions, double reach_m);

    // The units filed in window w of grid g whose squared chord to p (at the build) is below
    // reach_sq (at most the reach the index was built for), sorted by key: the order in which
    // the window lists them. Only when usable.
    void near(const ClusterGrid& g, const GridWindow& w, const DVec3& p, double reach_sq,
              std::vector<FineFind>& out) const;

    // The same for a point in the small cell (small_col, small_row), such as an entry's own.
    void near_in(int64_t small_col, int64_t small_row, const GridWindow& w, const DVec3& p, double reach_sq,
                 std::vector<FineFind>& out) const;

    // For every entry at once, what near_in from its own small cell, window (on the grid the
    // index was built from) and position would find with reach reach_sq[i] (one per entry),
    // leaving out the entry itself. Each pair of entries in neighbouring small cells is measured
    // once for both, which halves the tests; each entry's finds are then put in key order, as
    // near_in gives them. An entry off the grid, or whose reach is not above 0, finds nobody.
    // Only when usable.
    void near_each(std::span<const double> reach_sq);

    // key_rank[i]: entry i's place when the entries are put in key order (keys filled), their
    // grid cells all below cell_count.
    void rank_keys(uint64_t cell_count);
};

}  // namespace vesk::simulation

/*
 * Files unit indices into square cells on a tangent plane, so that neighbour and enemy searches
 * visit a few cells instead of every unit. reset sets the frame and cell count, rebuild then files
 * the units, and the searches turn a position into a cell with locate and walk the clipped window
 * around it. Cells hold indices, not positions, so a search measures distances from the positions
 * passed to it while the filing dates from the last rebuild. After a reset, rebuild must run
 * before the contents fit the new frame.
 */
#include "simulation/movement/cluster_grid.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"

namespace vesk {
namespace {

// The window of radius k around (row, col), clipped to a dim × dim grid.
GridWindow window_around(uint64_t row, uint64_t col, uint32_t k, uint64_t dim) {
    // Row and column are unsigned, so the lower edge is compared before subtracting and the upper
    // edge uses a saturating add. Row 1 with k = 2 in a grid of 10 gives rows 0 to 3. dim must be
    // at least 1, or dim - 1 wraps around.
    const uint64_t kk = k;
    return GridWindow{row > kk ? row - kk : 0, std::min(dim - 1, sat_add(row, kk)), col > kk ? col - kk : 0,
                      std::min(dim - 1, sat_add(col, kk))};
}

}  // namespace

// Cell count per side is the full width over the cell edge, rounded up: a half size of 200 m with
// 6 m cells gives 400 / 6, so 67.
void ClusterGrid::reset(const DVec3& c, double h, double s) {
    centre = c;
    const TangentBasis basis = tangent_basis(c);
    axis_a = basis.east;
    axis_b = basis.north;
    half_size = h;
    cell = s;
    // A zero or infinite size would ask for an unbounded cell count: one cell instead.
    const double ratio = std::ceil(2.0 * h / s);
    uint64_t d = std::isfinite(ratio) ? sat_cast<uint64_t>(ratio) : 0;
    if (d == 0) d = 1;
    // With an equal count the old filing stays in place although the frame may have moved; filled
    // still lists those cells, so the next rebuild can empty them.
    if (d == dim) return;
    // The cell count follows the farthest unit and changes often: empty the filled cells and
    // resize, keeping the lists' storage rather than reallocating thousands of them.
    for (const uint32_t f : filled) cells[f].clear();
    // The list has to go before the resize: its entries are numbered for the old dim, and after
    // shrinking they could point past the end of cells.
    filled.clear();
    filed_cell.clear();
    dim = d;
    cells.resize(static_cast<size_t>(d * d));
}

std::optional<std::pair<uint64_t, uint64_t>> ClusterGrid::locate(const DVec3& p) const {
    if (dim == 0 || cells.size() != dim * dim) return std::nullopt;
    return locate_at(project(p));
}

void ClusterGrid::rebuild(std::span<const DVec3> positions, std::span<const uint8_t> states, uint8_t excluded) {
    for (const uint32_t f : filled) cells[f].clear();
    filled.clear();
    // The shorter span sets the limit, so an index without both a position and a state is not
    // filed.
    const size_t n = std::min(positions.size(), states.size());
    filed_cell.assign(n, NOT_FILED);
    for (size_t i = 0; i < n; i++) {
        if (states[i] == excluded) continue;
        const auto rc = locate(positions[i]);
        if (!rc) continue;
        const auto at = static_cast<uint32_t>(rc->first * dim + rc->second);
        // The emptiness test comes before the push, so each cell enters filled once, on its first
        // unit.
        if (cells[at].empty()) filled.push_back(at);
        cells[at].push_back(static_cast<uint32_t>(i));
        filed_cell[i] = at;
    }
}

GridWindow ClusterGrid::window(std::pair<uint64_t, uint64_t> row_col, uint32_t k) const {
    return window_around(row_col.first, row_col.second, k, dim);
}

// Both window ends are inclusive. The window must come from this grid at its present dim, since
// the cell indices are not checked.
uint64_t ClusterGrid::count(const GridWindow& w) const {
    uint64_t n = 0;
    for (uint64_t r = w.r0; r <= w.r1; r++) {
        for (uint64_t q = w.q0; q <= w.q1; q++) n += cells[static_cast<size_t>(r * dim + q)].size();
    }
    return n;
}

void ClusterGrid::collect(const DVec3& p, uint32_t k, std::vector<uint32_t>& out) const {
    out.clear();
    const auto rc = locate(p);
    if (!rc) return;
    for_each_in(window(*rc, k), [&](uint32_t j) { out.push_back(j); });
}

std::optional<std::pair<uint32_t, double>> ClusterGrid::nearest_enemy(uint32_t u, std::span<const DVec3> positions,
                                                                      std::span<const uint8_t> factions,
                                                                      std::span<const uint8_t> states,
                                                                      uint8_t excluded, uint32_t k, uint32_t n) const {
    if (u >= positions.size() || u >= factions.size()) return std::nullopt;
    const auto rc = locate(positions[u]);
    if (!rc) return std::nullopt;
    return nearest_enemy_at(*rc, u, positions, factions, states, excluded, k, n);
}

std::optional<std::pair<uint32_t, double>> ClusterGrid::nearest_enemy_at(std::pair<uint64_t, uint64_t> row_col,
                                                                         uint32_t u, std::span<const DVec3> positions,
                                                                         std::span<const uint8_t> factions,
                                                                         std::span<const uint8_t> states,
                                                                         uint8_t excluded, uint32_t k,
                                                                         uint32_t n) const {
    if (u >= positions.size() || u >= factions.size()) return std::nullopt;
    const DVec3 p = positions[u];
    const uint8_t f = factions[u];
    const GridWindow w = window_around(row_col.first, row_col.second, k, dim);
    std::optional<std::pair<uint32_t, double>> best;
    // Counts accepted enemies; friends and excluded units do not use up the limit. When the limit
    // ends the walk, the result is the nearest of those seen so far, and a closer one may sit in a
    // later cell.
    uint32_t seen = 0;
    for (uint64_t r = w.r0; r <= w.r1; r++) {
        for (uint64_t q = w.q0; q <= w.q1; q++) {
            for (const uint32_t j : cells[static_cast<size_t>(r * dim + q)]) {
                // Indices were filed at the last rebuild, so they are checked against the spans of
                // this call.
                if (j >= positions.size() || j >= factions.size() || j >= states.size()) continue;
                // The state is tested again because it may have changed since the unit was filed.
                if (factions[j] == f || states[j] == excluded) continue;
                const DVec3 d = p - positions[j];
                const double d2 = glm::dot(d, d);
                if (!best || d2 < best->second) best = std::pair{j, d2};
                seen++;
                if (seen >= n) return best;
            }
        }
    }
    return best;
}

}  // namespace vesk

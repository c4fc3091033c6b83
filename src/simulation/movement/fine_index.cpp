#include "simulation/movement/fine_index.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"

namespace vesk::simulation {

namespace {

// Beyond this many small cells per entry the box is mostly empty: read the grid instead.
constexpr uint64_t CELLS_PER_ENTRY = 8;
constexpr uint64_t MIN_CELLS = 4096;
// Rounding of the projections is far below a millimetre.
constexpr double EDGE_SLACK_M = 0.01;

// Small cell (column, row) of a point whose grid coordinates are ab: the grid's own local
// coordinates times per_edge, the inverse of the small edge. A chord shorter than the edge moves
// both coordinates by less than one edge; the product's rounding is far inside the edge's slack,
// and every entry and search takes the same inverse.
std::pair<int32_t, int32_t> small_cell(double per_edge, std::pair<double, double> ab) {
    // Far or non-finite positions saturate: they land in a corner and are never within reach.
    return {sat_cast<int32_t>(std::floor(ab.first * per_edge)), sat_cast<int32_t>(std::floor(ab.second * per_edge))};
}

}  // namespace

void FineIndex::build(const ClusterGrid& g, std::span<const DVec3> positions, double reach_m) {
    usable = false;
    edge_m = reach_m + EDGE_SLACK_M;
    filed.clear();
    filed_own.clear();
    if (!(edge_m > 0.0) || !std::isfinite(edge_m)) return;
    const double per_edge = 1.0 / edge_m;
    // The grid's filing in index order: the cells' lists lie scattered in memory, and the order
    // of the entries within a small cell changes no search's result (finds are sorted).
    const size_t n = std::min(positions.size(), g.filed_cell.size());
    for (size_t i = 0; i < n; i++) {
        const uint32_t cell = g.filed_cell[i];
        if (cell == ClusterGrid::NOT_FILED) continue;
        const auto unit = static_cast<uint32_t>(i);
        // A filed cell is below dim², so dim fits 32 bits as well: the cheaper division.
        const auto row = cell / static_cast<uint32_t>(g.dim);
        const auto col = cell % static_cast<uint32_t>(g.dim);
        filed.push_back(FineEntry{cell, unit, row, col, positions[unit]});
        const auto ab = g.project(positions[unit]);
        const auto [q, r] = small_cell(per_edge, ab);
        const auto now = g.locate_at(ab);
        filed_own.push_back(FineOwnCell{q, r, now ? static_cast<uint32_t>(now->first) : 0u,
                                        now ? static_cast<uint32_t>(now->second) : 0u, now.has_value()});
    }
    if (filed.empty()) return;
    int64_t q0 = filed_own[0].small_col, q1 = q0, r0 = filed_own[0].small_row, r1 = r0;
    for (const FineOwnCell& o : filed_own) {
        q0 = std::min<int64_t>(q0, o.small_col), q1 = std::max<int64_t>(q1, o.small_col);
        r0 = std::min<int64_t>(r0, o.small_row), r1 = std::max<int64_t>(r1, o.small_row);
    }
    const uint64_t width = static_cast<uint64_t>(q1 - q0) + 1;
    const uint64_t height = static_cast<uint64_t>(r1 - r0) + 1;
    const uint64_t limit = std::max<uint64_t>(MIN_CELLS, CELLS_PER_ENTRY * filed.size());
    if (width > limit || height > limit || width * height > limit) return;
    first_col = q0, first_row = r0, cols = width, rows = height;
    const size_t cells = static_cast<size_t>(cols * rows);
    auto small_index = [&](const FineOwnCell& o) {
        return static_cast<size_t>((o.small_row - r0) * static_cast<int64_t>(cols) + (o.small_col - q0));
    };
    starts.assign(cells + 1, 0);
    for (const FineOwnCell& o : filed_own) starts[small_index(o) + 1]++;
    for (size_t i = 0; i < cells; i++) starts[i + 1] += starts[i];
    entries.resize(filed.size());
    own.resize(filed.size());
    filed_slot.resize(filed.size());
    for (size_t i = 0; i < filed.size(); i++) {
        const uint32_t slot = starts[small_index(filed_own[i])]++;
        entries[slot] = filed[i];
        own[slot] = filed_own[i];
        filed_slot[i] = slot;
    }
    // The fill moved each start to the next cell's; shift them back.
    for (size_t i = cells; i > 0; i--) starts[i] = starts[i - 1];
    starts[0] = 0;
    usable = true;
}

void FineIndex::near(const ClusterGrid& g, const GridWindow& w, const DVec3& p, double reach_sq,
                     std::vector<FineFind>& out) const {
    const auto [q, r] = small_cell(1.0 / edge_m, g.project(p));
    near_in(q, r, w, p, reach_sq, out);
}

void FineIndex::near_in(int64_t q, int64_t r, const GridWindow& w, const DVec3& p, double reach_sq,
                        std::vector<FineFind>& out) const {
    out.clear();
    const int64_t qa = std::max(q - 1, first_col), qb = std::min(q + 1, first_col + static_cast<int64_t>(cols) - 1);
    const int64_t ra = std::max(r - 1, first_row), rb = std::min(r + 1, first_row + static_cast<int64_t>(rows) - 1);
    if (qa > qb) return;
    for (int64_t rr = ra; rr <= rb; rr++) {
        // The cells of a row lie one after another: one run of entries per row.
        const int64_t row_start = (rr - first_row) * static_cast<int64_t>(cols) - first_col;
        const uint32_t from = starts[static_cast<size_t>(row_start + qa)];
        const uint32_t to = starts[static_cast<size_t>(row_start + qb + 1)];
        for (uint32_t i = from; i < to; i++) {
            const FineEntry& e = entries[i];
            if (e.row < w.r0 || e.row > w.r1 || e.col < w.q0 || e.col > w.q1) continue;
            const DVec3 d = p - e.position;
            const double d_sq = glm::dot(d, d);
            if (d_sq < reach_sq) out.push_back(FineFind{static_cast<uint64_t>(e.cell) << 32 | e.unit, d_sq, i});
        }
    }
    // A few finds: insertion sort of the (cell, index) keys into the window's order.
    for (size_t i = 1; i < out.size(); i++) {
        const FineFind find = out[i];
        size_t j = i;
        for (; j > 0 && out[j - 1].key > find.key; j--) out[j] = out[j - 1];
        out[j] = find;
    }
}

}  // namespace vesk::simulation

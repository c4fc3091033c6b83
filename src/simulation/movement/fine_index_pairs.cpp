// The fine index's search for every entry at once: each pair of nearby entries is measured once.

#include <algorithm>

#include <glm/geometric.hpp>

#include "simulation/movement/fine_index.h"

namespace vesk::simulation {

namespace {

// Ranking by counting over the grid's cells pays while they are not many more than the entries.
constexpr uint64_t CELLS_PER_KEY = 4;
constexpr uint64_t MIN_KEY_CELLS = 4096;

}  // namespace

void FineIndex::near_each(std::span<const double> reach_sq) {
    const size_t n = entries.size();
    pair_points.resize(n);
    keys.resize(n);
    uint64_t cell_count = 0;
    for (size_t i = 0; i < n; i++) {
        const FineOwnCell& o = own[i];
        const FineEntry& e = entries[i];
        // Off the grid an entry has no window and finds nobody.
        const double reach = o.on_grid && i < reach_sq.size() ? reach_sq[i] : -1.0;
        pair_points[i] = FinePairPoint{e.position, reach, e.row, e.col, o.row, o.col};
        keys[i] = static_cast<uint64_t>(e.cell) << 32 | e.unit;
        cell_count = std::max<uint64_t>(cell_count, uint64_t{e.cell} + 1);
    }
    // A unit filed in the grid's rows and columns is in the window around (row, col) exactly
    // when it lies at most one row and one column away: the window's clipping to the grid
    // never cuts off a filed cell.
    auto in_window = [](const FinePairPoint& owner, const FinePairPoint& other) {
        return other.filed_row - owner.own_row + 1u <= 2u && other.filed_col - owner.own_col + 1u <= 2u;
    };
    size_t count = 0;
    // The chord is measured once; p − q and q − p differ only in sign, so both squares agree
    // bit for bit with the ones near_in takes from either end. Written without branches: whether
    // a pair is within reach is a coin toss the predictor keeps losing.
    auto measure = [&](uint32_t i, uint32_t j) {
        const FinePairPoint& a = pair_points[i];
        const FinePairPoint& b = pair_points[j];
        const DVec3 d = a.position - b.position;
        const double d_sq = glm::dot(d, d);
        halves[count] = FineHalf{i, j, d_sq};
        count += static_cast<size_t>(d_sq < a.reach_sq && in_window(a, b));
        halves[count] = FineHalf{j, i, d_sq};
        count += static_cast<size_t>(d_sq < b.reach_sq && in_window(b, a));
    };
    // Each pair once: within a cell, then with the cell to the right and the three below.
    const auto width = static_cast<int64_t>(cols);
    const auto height = static_cast<int64_t>(rows);
    for (int64_t r = 0; r < height; r++) {
        for (int64_t q = 0; q < width; q++) {
            const size_t cell = static_cast<size_t>(r * width + q);
            const uint32_t from = starts[cell], to = starts[cell + 1];
            if (from == to) continue;
            // The rest of the cell and the cell to the right lie one after another.
            const uint32_t right_to = q + 1 < width ? starts[cell + 2] : to;
            uint32_t below_from = 0, below_to = 0;
            if (r + 1 < height) {
                const int64_t below = (r + 1) * width;
                below_from = starts[static_cast<size_t>(below + std::max<int64_t>(q - 1, 0))];
                below_to = starts[static_cast<size_t>(below + std::min(q + 1, width - 1) + 1)];
            }
            for (uint32_t i = from; i < to; i++) {
                // Room for both halves of every pair of this entry, and one spare slot.
                const size_t room = count + 2 * (static_cast<size_t>(right_to - i - 1) + (below_to - below_from)) + 2;
                if (halves.size() < room) halves.resize(2 * room);
                for (uint32_t j = i + 1; j < right_to; j++) measure(i, j);
                for (uint32_t j = below_from; j < below_to; j++) measure(i, j);
            }
        }
    }
    // Grouped by owner with each group in key order: two stable passes, by the other entry's
    // rank in key order, then by owner.
    rank_keys(cell_count);
    rank_starts.assign(n + 1, 0);
    each_starts.assign(n + 1, 0);
    for (size_t k = 0; k < count; k++) {
        rank_starts[key_rank[halves[k].other] + 1]++;
        each_starts[halves[k].owner + 1]++;
    }
    for (size_t i = 0; i < n; i++) {
        rank_starts[i + 1] += rank_starts[i];
        each_starts[i + 1] += each_starts[i];
    }
    halves_by_key.resize(count);
    for (size_t k = 0; k < count; k++) halves_by_key[rank_starts[key_rank[halves[k].other]]++] = halves[k];
    each_finds.resize(count);
    for (const FineHalf& h : halves_by_key) {
        each_finds[each_starts[h.owner]++] = FineFind{keys[h.other], h.chord_sq, h.other};
    }
    // The fill moved each start to the next entry's; shift them back.
    for (size_t i = n; i > 0; i--) each_starts[i] = each_starts[i - 1];
    each_starts[0] = 0;
}

void FineIndex::rank_keys(uint64_t cell_count) {
    const size_t n = entries.size();
    key_rank.resize(n);
    if (cell_count <= CELLS_PER_KEY * n + MIN_KEY_CELLS) {
        // Counted by grid cell; filed_slot lists the entries by unit, the order within a cell.
        rank_starts.assign(static_cast<size_t>(cell_count) + 1, 0);
        for (const FineEntry& e : entries) rank_starts[e.cell + 1]++;
        for (size_t c = 0; c < cell_count; c++) rank_starts[c + 1] += rank_starts[c];
        for (const uint32_t slot : filed_slot) key_rank[slot] = rank_starts[entries[slot].cell]++;
        return;
    }
    // Cells far more than entries: sort the keys instead.
    key_order.resize(n);
    for (size_t i = 0; i < n; i++) key_order[i] = {keys[i], static_cast<uint32_t>(i)};
    std::sort(key_order.begin(), key_order.end());
    for (size_t r = 0; r < n; r++) key_rank[key_order[r].second] = static_cast<uint32_t>(r);
}

}  // namespace vesk::simulation

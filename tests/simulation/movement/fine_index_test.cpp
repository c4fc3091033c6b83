#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/movement/cluster_grid.h"
#include "simulation/movement/fine_index.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

const DVec3 FINE_INDEX_CENTRE = normalize(DVec3(0.3, 0.5, 0.8));
constexpr double REACH_M = 1.8;

// The point a metres east and b metres north of the grid's centre.
DVec3 fine_index_at(const ClusterGrid& g, double a, double b) {
    return normalize(g.centre + g.axis_a * (a / R) + g.axis_b * (b / R));
}

// A fixed walk of pseudo-random numbers in [0, 1) (no library distribution: the same on every
// machine).
struct Walk {
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

double reach_sq() { return (REACH_M / R) * (REACH_M / R); }

// What near_in finds from entry i's own small cell, window and position, the entry left out.
std::vector<FineFind> searched(const FineIndex& index, const ClusterGrid& g, size_t i, double reach) {
    const FineOwnCell& o = index.own[i];
    std::vector<FineFind> out;
    if (!o.on_grid) return out;
    index.near_in(o.small_col, o.small_row, g.window({o.row, o.col}, 1), index.entries[i].position, reach, out);
    std::erase_if(out, [&](const FineFind& f) { return f.entry == i; });
    return out;
}

std::vector<FineFind> listed(const FineIndex& index, size_t i) {
    return {index.each_finds.begin() + index.each_starts[i], index.each_finds.begin() + index.each_starts[i + 1]};
}

void expect_same(const std::vector<FineFind>& want, const std::vector<FineFind>& got, size_t entry) {
    ASSERT_EQ(want.size(), got.size()) << "entry " << entry;
    for (size_t k = 0; k < want.size(); k++) {
        EXPECT_EQ(want[k].key, got[k].key) << "entry " << entry << " find " << k;
        EXPECT_EQ(want[k].entry, got[k].entry) << "entry " << entry << " find " << k;
        // Bit for bit: the sums over the finds must not change.
        EXPECT_EQ(want[k].chord_sq, got[k].chord_sq) << "entry " << entry << " find " << k;
    }
}

}  // namespace

// A dense crowd, filed in the grid and then moved a little (so that some units lie in another
// grid cell than the one they were filed in), each with its own reach, some with none, a few off
// the grid: the search over pairs finds for each entry exactly what its own search finds, in the
// same order and with the same chords. Once on a grid of few cells and once on one of far more
// cells than units, which puts the finds in order by another way.
TEST(FineIndex, SearchOverPairsListsWhatEachEntrysOwnSearchFinds) {
    struct Case {
        double cell_m;
        size_t min_found;
    };
    for (const Case& grid_case : {Case{6.0, 1000}, Case{0.6, 300}}) {
        SCOPED_TRACE(grid_case.cell_m);
        ClusterGrid g;
        g.reset(FINE_INDEX_CENTRE, 30.0, grid_case.cell_m);
        Walk walk;
        std::vector<DVec3> filed_at, now;
        for (int k = 0; k < 900; k++) {
            const double a = walk.next() * 56.0 - 28.0;
            const double b = walk.next() * 56.0 - 28.0;
            filed_at.push_back(fine_index_at(g, a, b));
            // Moved up to 1.5 m after filing; the first few walk off the grid's edge.
            const double off = k < 5 ? 40.0 : 0.0;
            now.push_back(fine_index_at(g, a + off + walk.next() * 3.0 - 1.5, b + walk.next() * 3.0 - 1.5));
        }
        g.rebuild(filed_at, std::vector<uint8_t>(filed_at.size(), 0), 3);
        FineIndex index;
        index.build(g, now, REACH_M);
        ASSERT_TRUE(index.usable);
        std::vector<double> reach(index.entries.size());
        for (size_t i = 0; i < reach.size(); i++) {
            const uint32_t u = index.entries[i].unit;
            reach[i] = u % 7 == 0 ? -1.0 : (u % 5 == 0 ? 0.0 : reach_sq() * (0.5 + 0.5 * walk.next()));
        }
        index.near_each(reach);
        ASSERT_EQ(index.each_starts.size(), index.entries.size() + 1);
        size_t found = 0, off_grid = 0;
        for (size_t i = 0; i < index.entries.size(); i++) {
            const std::vector<FineFind> want = searched(index, g, i, reach[i]);
            expect_same(want, listed(index, i), i);
            found += want.size();
            off_grid += index.own[i].on_grid ? 0 : 1;
        }
        // The crowd is dense enough that the comparison means something.
        EXPECT_GT(found, grid_case.min_found);
        EXPECT_GT(off_grid, 0u);
    }
}

// The window belongs to the searching unit: v, filed two grid columns from where u stands now,
// is not found by u although it stands 0.5 m away, while v (standing in u's filing column)
// finds u.
TEST(FineIndex, SearchOverPairsKeepsEachSidesOwnWindow) {
    ClusterGrid g;
    g.reset(FINE_INDEX_CENTRE, 30.0, 6.0);  // columns of 6 m: [0, 6) and [12, 18) are two apart
    const std::vector<DVec3> filed_at = {fine_index_at(g, 13.0, 1.0), fine_index_at(g, 5.9, 1.0)};
    const std::vector<DVec3> now = {fine_index_at(g, 13.0, 1.0), fine_index_at(g, 12.5, 1.0)};
    g.rebuild(filed_at, std::vector<uint8_t>(2, 0), 3);
    FineIndex index;
    index.build(g, now, REACH_M);
    ASSERT_TRUE(index.usable);
    index.near_each(std::vector<double>(index.entries.size(), reach_sq()));
    for (size_t i = 0; i < index.entries.size(); i++) {
        const std::vector<FineFind> got = listed(index, i);
        expect_same(searched(index, g, i, reach_sq()), got, i);
        if (index.entries[i].unit == 0) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(index.entries[got[0].entry].unit, 0u);
        }
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/movement/cluster_grid.h"

using namespace vesk;

namespace {

const DVec3 CENTRE = normalize(DVec3(0.3, 0.5, 0.8));

// The point a metres east and b metres north of the centre, on the tangent plane's frame.
DVec3 at(const ClusterGrid& g, double a, double b) { return g.centre + g.axis_a * (a / R) + g.axis_b * (b / R); }

ClusterGrid grid(double half, double cell) {
    ClusterGrid g;
    g.reset(CENTRE, half, cell);
    return g;
}

}  // namespace

TEST(ClusterGrid, ResetKeepsCellsWhileTheCountStays) {
    ClusterGrid g = grid(100.0, 10.0);
    EXPECT_EQ(g.dim, 20u);
    EXPECT_EQ(g.cells.size(), 400u);
    const std::vector<DVec3> at_centre{CENTRE};
    const std::vector<uint8_t> alive{0};
    g.rebuild(at_centre, alive, 3);
    const auto filed = [&] {
        size_t n = 0;
        for (const auto& c : g.cells) n += c.size();
        return n;
    };
    g.reset(CENTRE, 99.0, 10.0);  // still 20 cells a side
    EXPECT_EQ(filed(), 1u);
    g.reset(CENTRE, 100.0, 20.0);
    EXPECT_EQ(g.dim, 10u);
    EXPECT_EQ(g.cells.size(), 100u);
    EXPECT_EQ(filed(), 0u);
    g.reset(CENTRE, std::nan(""), 6.0);  // NaN sizes give one cell
    EXPECT_EQ(g.dim, 1u);
    g.reset(CENTRE, 100.0, 0.0);  // a zero cell edge must not ask for endless cells
    EXPECT_EQ(g.dim, 1u);
    EXPECT_EQ(g.cells.size(), 1u);
    g.reset(CENTRE, -5.0, 6.0);
    EXPECT_EQ(g.dim, 1u);
}

TEST(ClusterGrid, EdgesAreStrictAndTheLastRowHoldsTheRest) {
    const ClusterGrid g = grid(100.0, 30.0);  // ceil(200/30) = 7 cells of 30 m: 210 m > 200 m
    ASSERT_EQ(g.dim, 7u);
    // A point exactly half_size east (measured as the grid measures it) is off the grid.
    const DVec3 edge = at(g, 100.0, 0.0);
    const ClusterGrid exact_edge = grid(glm::dot(edge - g.centre, g.axis_a) * R, 30.0);
    EXPECT_FALSE(exact_edge.locate(edge).has_value());
    std::vector<uint32_t> none{1};
    exact_edge.collect(edge, 2, none);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(g.locate(at(g, 0.0, -100.0)).has_value());
    const auto corner = g.locate(at(g, 99.999, 99.999));
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(*corner, (std::pair<uint64_t, uint64_t>{6, 6}));
    const auto low = g.locate(at(g, -99.999, -99.999));
    EXPECT_EQ(*low, (std::pair<uint64_t, uint64_t>{0, 0}));
    // Cell 6 runs from 180 m past the low edge; the last 10 m of the grid land there too.
    ClusterGrid exact = grid(100.0, 40.0);  // ceil(200/40) = 5
    EXPECT_EQ(exact.locate(at(exact, 99.9999, 0.0))->second, 4u);
}

TEST(ClusterGrid, RebuildFilesLiveUnitsInIndexOrderAndCollectWalksTheWindow) {
    ClusterGrid g = grid(50.0, 10.0);  // 10 × 10
    const std::vector<DVec3> pos = {at(g, 1, 1), at(g, 2, 2), at(g, 12, 1), at(g, 1, 12), at(g, 1, 1),
                                    at(g, 500, 0), at(g, 31, 31)};
    const std::vector<uint8_t> state = {0, 1, 2, 0, 3, 0, 0};
    g.rebuild(pos, state, 3);
    std::vector<uint32_t> out{99};
    g.collect(at(g, 5, 5), 0, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 1}));  // radius 0: own cell only; dead 4 left out
    g.collect(at(g, 5, 5), 1, out);
    // Row by row: own row (cells q5, q6), then the row above (q5 holds 3).
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 1, 2, 3}));
    g.collect(at(g, 60, 0), 3, out);
    EXPECT_TRUE(out.empty());
    // A second rebuild starts from empty cells.
    g.rebuild(pos, std::vector<uint8_t>(pos.size(), 3), 3);
    g.collect(at(g, 5, 5), 5, out);
    EXPECT_TRUE(out.empty());
}

TEST(ClusterGrid, NearestEnemyHonoursFactionDeathTiesAndTheCap) {
    ClusterGrid g = grid(50.0, 10.0);
    // Unit 0 of faction 0 at (5, 5); others around it.
    const std::vector<DVec3> pos = {at(g, 5, 5),   at(g, 6, 5),  at(g, 7, 5),  at(g, 5, -3),
                                    at(g, 5, 13),  at(g, 5, 6),  at(g, 45, 45)};
    const std::vector<uint8_t> faction = {0, 0, 1, 1, 1, 1, 1};
    const std::vector<uint8_t> state = {0, 0, 0, 0, 0, 3, 0};
    g.rebuild(pos, state, 3);
    // Ally 1 skipped, dead 5 never indexed; 2 at 2 m is the nearest; 6 lies outside the window.
    auto best = g.nearest_enemy(0, pos, faction, state, 3, 1, 96);
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->first, 2u);
    const DVec3 d = pos[0] - pos[2];
    EXPECT_DOUBLE_EQ(best->second, d.x * d.x + d.y * d.y + d.z * d.z);
    // Window order: the row below (3 at 8 m) comes first; a cap of 1 (or 0) stops there.
    EXPECT_EQ(g.nearest_enemy(0, pos, faction, state, 3, 1, 1)->first, 3u);
    EXPECT_EQ(g.nearest_enemy(0, pos, faction, state, 3, 1, 0)->first, 3u);
    // Radius 0: no enemy in the own cell except 2.
    EXPECT_EQ(g.nearest_enemy(0, pos, faction, state, 3, 0, 96)->first, 2u);
    // Off the grid: none.
    const std::vector<DVec3> far = {at(g, 80, 0), at(g, 81, 0)};
    EXPECT_FALSE(g.nearest_enemy(0, far, std::vector<uint8_t>{0, 1}, std::vector<uint8_t>{0, 0}, 3, 2, 8));
}

TEST(ClusterGrid, EqualDistancesGoToTheFirstMetInWindowOrder) {
    ClusterGrid g = grid(50.0, 10.0);
    const std::vector<DVec3> pos = {at(g, 5, 5), at(g, 5, 8), at(g, 5, 2)};  // 3 m north, 3 m south
    const std::vector<uint8_t> faction = {0, 1, 1};
    const std::vector<uint8_t> state = {0, 0, 0};
    g.rebuild(pos, state, 3);
    const auto best = g.nearest_enemy(0, pos, faction, state, 3, 0, 96);
    ASSERT_TRUE(best.has_value());
    const DVec3 d1 = pos[0] - pos[1];
    const DVec3 d2 = pos[0] - pos[2];
    const double c1 = d1.x * d1.x + d1.y * d1.y + d1.z * d1.z;
    const double c2 = d2.x * d2.x + d2.y * d2.y + d2.z * d2.z;
    EXPECT_EQ(best->first, c2 < c1 ? 2u : 1u);  // strictly nearer wins, else the earlier
}

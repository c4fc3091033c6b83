#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "scatter/rocks.h"
#include "simulation/movement/clusters.h"
#include "world/units.h"
#include "terrain/terrain.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

const DVec3 ORIGIN = normalize(DVec3(0.3, 0.5, 0.8));

// The point `east_m` metres east and `north_m` north of ORIGIN along great circles.
DVec3 place(double east_m, double north_m = 0.0) {
    const TangentBasis b = tangent_basis(ORIGIN);
    const DVec3 dir = b.east * east_m + b.north * north_m;
    const double len = glm::length(dir);
    if (len == 0.0) return ORIGIN;
    const double a = len / R;
    return normalize(ORIGIN * std::cos(a) + (dir / len) * std::sin(a));
}

UnitColumns units_at(const std::vector<DVec3>& points) {
    UnitColumns u;
    for (const DVec3& p : points) {
        UnitRecord r;
        r.normal = p;
        r.state = UNIT_IDLE;
        u.push(r);
    }
    return u;
}

}  // namespace

TEST(Clusters, ALoneUnitGetsTheSmallestGrid) {
    const UnitColumns u = units_at({place(0.0)});
    std::vector<ClusterGrid> grids;
    update_cluster_grids(grids, u);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0].half_size, 200.0);
    EXPECT_EQ(grids[0].cell, 6.0);
    EXPECT_EQ(grids[0].dim, 67u);  // ceil(400 / 6)
    std::vector<uint32_t> out;
    grids[0].collect(u.normal[0], 0, out);
    EXPECT_EQ(out, std::vector<uint32_t>{0});
}

TEST(Clusters, MembershipGoesByTheFirstMembersSeed) {
    // Two groups 5.9 km apart: one cluster. A unit 6.1 km from the seed but 200 m from a
    // member founds a new one.
    const UnitColumns u = units_at({place(0.0), place(100.0), place(5900.0), place(6100.0)});
    const auto clusters = find_clusters(u);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0].count, 3u);
    EXPECT_EQ(clusters[0].seed, u.normal[0]);
    EXPECT_EQ(clusters[1].count, 1u);
    EXPECT_EQ(clusters[1].seed, u.normal[3]);
}

TEST(Clusters, OnlyTheEightLargestKeepGridsInCreationOrder) {
    struct Case {
        std::vector<uint32_t> sizes;
        std::vector<size_t> kept;  // creation indices
    };
    const Case cases[] = {
        {{5, 5, 5, 5, 5, 5, 5, 5, 5}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{5, 5, 5, 5, 5, 5, 5, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 8}},
        {{2, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        std::vector<DVec3> pts;
        for (size_t k = 0; k < c.sizes.size(); k++) {
            for (uint32_t m = 0; m < c.sizes[k]; m++) pts.push_back(place(20'000.0 * k, 3.0 * m));
        }
        const UnitColumns u = units_at(pts);
        std::vector<UnitCluster> clusters = find_clusters(u);
        ASSERT_EQ(clusters.size(), c.sizes.size());
        const std::vector<UnitCluster> all = clusters;
        keep_largest_clusters(clusters);
        ASSERT_EQ(clusters.size(), 8u);
        for (size_t k = 0; k < 8; k++) EXPECT_EQ(clusters[k].seed, all[c.kept[k]].seed) << k;

        std::vector<ClusterGrid> grids;
        update_cluster_grids(grids, u);
        ASSERT_EQ(grids.size(), 8u);
        // Units of a dropped cluster are in no grid.
        size_t indexed = 0;
        for (const ClusterGrid& g : grids) {
            for (const auto& cell : g.cells) indexed += cell.size();
        }
        size_t kept_units = 0;
        for (const size_t k : c.kept) kept_units += c.sizes[k];
        EXPECT_EQ(indexed, kept_units);
    }
}

TEST(Clusters, GridSizeFollowsTheFarthestUnitWithinSixKilometres) {
    // A cluster spanning more than 5920 m from its centre: 6000 m and 40 m cells.
    // 31 units around 1935 m east make the centre; a unit 7885 m east belongs to a cluster
    // of its own yet lies within 6 km of that centre.
    std::vector<DVec3> pts = {place(0.0)};
    for (int k = 0; k < 30; k++) pts.push_back(place(2000.0));
    pts.push_back(place(7885.0));
    const UnitColumns wide = units_at(pts);
    std::vector<ClusterGrid> grids;
    update_cluster_grids(grids, wide);
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0].half_size, 6000.0);
    EXPECT_EQ(grids[0].cell, 40.0);
    // 80 m beyond the farthest unit; cells of 2·half/300 but at least 6 m.
    const UnitColumns pair = units_at({place(-500.0), place(500.0)});
    const GridSize s = cluster_grid_size(normalize(pair.normal[0] + pair.normal[1]), pair);
    EXPECT_NEAR(s.half_m, 580.0, 1e-6);
    EXPECT_EQ(s.cell_m, 6.0);
    const UnitColumns wider = units_at({place(-1500.0), place(1500.0)});
    const GridSize w = cluster_grid_size(normalize(wider.normal[0] + wider.normal[1]), wider);
    EXPECT_NEAR(w.half_m, 1580.0, 1e-3);  // chord, a hair under the arc
    EXPECT_NEAR(w.cell_m, 3160.0 / 300.0, 1e-5);
}

TEST(Clusters, WithoutLiveUnitsTheGridsStayAndEmpty) {
    UnitColumns u = units_at({place(0.0), place(10.0)});
    std::vector<ClusterGrid> grids(3);
    for (ClusterGrid& g : grids) g.reset(ORIGIN, 300.0, 10.0);
    grids[2].rebuild(u.normal, u.state, UNIT_DEAD);  // the units as the last step filed them
    u.state[0] = UNIT_DEAD;
    u.state[1] = UNIT_DEAD;
    update_cluster_grids(grids, u);
    ASSERT_EQ(grids.size(), 3u);
    for (const ClusterGrid& g : grids) {
        for (const auto& cell : g.cells) EXPECT_TRUE(cell.empty());
    }
    // One live unit: the list is cut to the one grid used.
    u.state[1] = UNIT_IDLE;
    update_cluster_grids(grids, u);
    EXPECT_EQ(grids.size(), 1u);
}

TEST(Clusters, ContactListsHoldCirclesWithin140MetresOfTheirEdge) {
    const std::vector<Circle> obstacles = {
        {place(150.0), 20.0 / R},   // edge 130 m away: in
        {place(-200.0), 50.0 / R},  // edge 150 m away: out
        {place(0.0, 100.0), 5.0 / R},
    };
    UnitColumns u = units_at({place(0.0), place(0.0), place(0.0)});
    u.contacts_built[0] = 1;
    u.contacts_built[1] = 1;
    u.contacts_built[2] = 0;
    u.state[1] = UNIT_DEAD;
    // Tick 14: unit 1 is due ((14 + 1) mod 15 = 0) but dead; unit 2 was never built.
    refresh_contacts(u, obstacles, std::nullopt, 14);
    EXPECT_TRUE(u.contacts[0].empty());
    EXPECT_TRUE(u.contacts[1].empty());
    ASSERT_EQ(u.contacts[2].size(), 2u);
    EXPECT_EQ(u.contacts[2][0], obstacles[0]);
    EXPECT_EQ(u.contacts[2][1], obstacles[2]);
    EXPECT_EQ(u.contacts_built[2], 1);
    refresh_contacts(u, obstacles, std::nullopt, 15);  // unit 0 due
    EXPECT_EQ(u.contacts[0].size(), 2u);
}

TEST(Clusters, FlatGroundGivesASlopeFactorOfExactlyOne) {
    const Terrain flat = Terrain::flat_terrain();
    EXPECT_EQ(slope_factor_at(flat, place(0.0)), 1.0);
    UnitColumns u = units_at(std::vector<DVec3>(31, place(0.0)));
    for (double& f : u.slope_factor) f = 2.0;
    update_slopes(u, flat, 3);  // units 12 and 27 are due
    for (size_t i = 0; i < u.size(); i++) EXPECT_EQ(u.slope_factor[i], (i == 12 || i == 27) ? 1.0 : 2.0) << i;
}

TEST(Clusters, ContactListsAppendTheRocksAfterTheCircles) {
    const std::vector<Circle> obstacles = {{place(30.0), 10.0 / R}};
    // Search a little for a spot with rocks nearby; the field is the same for every caller.
    for (int k = 0; k < 200; k++) {
        const DVec3 p = place(97.0 * k, 41.0 * k);
        const auto rocks = scatter::rocks_in_radius(11, p, CONTACT_MARGIN_M / R);
        if (rocks.empty()) continue;
        const std::vector<Circle> got = contacts_at(p, obstacles, 11);
        const size_t circles = glm::length(p - obstacles[0].centre) < obstacles[0].radius + CONTACT_MARGIN_M / R;
        ASSERT_EQ(got.size(), circles + rocks.size());
        if (circles == 1) {
            EXPECT_EQ(got[0], obstacles[0]);
        }
        for (size_t r = 0; r < rocks.size(); r++) {
            EXPECT_EQ(got[circles + r], (Circle{rocks[r].centre, rocks[r].radius}));
        }
        EXPECT_EQ(contacts_at(p, obstacles, std::nullopt).size(), circles);
        // A refresh writes a list over the old one: nothing of what it held stays.
        std::vector<Circle> kept(40, Circle{place(-500.0), 1.0 / R});
        fill_contacts(p, obstacles, 11, kept);
        EXPECT_EQ(kept, got);
        return;
    }
    GTEST_SKIP() << "no rocks near the probed points";
}

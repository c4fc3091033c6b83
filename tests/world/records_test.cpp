/*
 * Checks the records made by Building::create: their starting values per kind, the local frame
 * with its fallback, and the choice of a port near a point. Buildings are created directly,
 * without a simulation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "geo/sphere.h"
#include "world/records.h"

using namespace vesk;

namespace {
void records_expect_vec(const DVec3& got, const DVec3& want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
}  // namespace

TEST(Records, NewBuildingDefaults) {
    // The normal is passed with length 2 and must be stored with length 1.
    auto ex = Building::create(BuildingKind::Extractor, {0, 2, 0}, {0, 0, 3}, BuildingState::construction(0.0f));
    EXPECT_EQ(ex.carriers, 4u);
    EXPECT_EQ(ex.health, 600.0f);
    EXPECT_EQ(ex.powered, 1);
    EXPECT_EQ(ex.enabled, 1);
    EXPECT_EQ(ex.faction, 0);
    records_expect_vec(ex.normal, {0, 1, 0});
    auto base = Building::create(BuildingKind::MainBase, {0, 1, 0}, {0, 0, 1}, BuildingState::operational());
    EXPECT_EQ(base.health, 1200.0f);
    EXPECT_EQ(base.carriers, 0u);
    EXPECT_EQ(spec(BuildingKind::TessFactory).cost[4], 20.0f);
    EXPECT_EQ(spec(BuildingKind::Sabatier).label, "CH4");
    // Guards the lookup: the entry found for a kind must name that same kind, so the table and the
    // enum cannot drift apart.
    for (auto k : ALL_BUILDING_KINDS) EXPECT_EQ(spec(k).kind, k);
}

TEST(Records, FrameFallsBackToEastWhenHeadingIsVertical) {
    auto b = Building::create(BuildingKind::Reactor, {1, 0, 0}, {1, 0, 0}, BuildingState::operational());
    auto f = b.frame();
    records_expect_vec(f.forward, tangent_basis({1, 0, 0}).east);
    EXPECT_EQ(f.radius_m, 8.0);
}

TEST(Records, NearestPortPicksRampBySideAndOffset) {
    DVec3 centre(0, 0, 1);
    auto wh = Building::create(BuildingKind::Warehouse, centre, {0, 1, 0}, BuildingState::operational());
    struct Case { uint8_t side; double offset; size_t want; };
    for (auto c : {Case{1, 0.0, 5}, Case{1, 3.0, 5}, Case{0, 3.0, 2}}) {
        // The first point lies far from the building and is merely handed back; the second is the
        // one held against the reach of 1 m. Side 1 leads to port 5 and side 0 to port 2.
        auto r = wh.nearest_port(1.0, {DVec3(7, 7, 7), centre, c.side, c.offset});
        ASSERT_TRUE(r) << int(c.side) << " " << c.offset;
        EXPECT_EQ(r->second, c.want) << int(c.side) << " " << c.offset;
        EXPECT_EQ(r->first, DVec3(7, 7, 7));
    }
    auto tb = tangent_basis(centre);
    DVec3 far = offset_on_sphere(centre, tb.east, tb.north, 1.5 / R, 0);
    // At 1.5 m from the centre the point is beyond the reach of 1 m.
    EXPECT_FALSE(wh.nearest_port(1.0, {far, far, 0, 0.0}));
    auto reactor = Building::create(BuildingKind::Reactor, centre, {0, 1, 0}, BuildingState::operational());
    // A reactor offers no port even to a point at its very centre.
    EXPECT_FALSE(reactor.nearest_port(1.0, {centre, centre, 0, 0.0}));
}

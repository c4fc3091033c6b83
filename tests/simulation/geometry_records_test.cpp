/*
 * Checks the vector helpers on the sphere and the building records that rest on them, mostly at
 * inputs where a direction is undefined or a limit is reached. Directions are unit vectors from
 * the planet's centre, and ground distances are angles times R.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "simulation/geometry.h"
#include "simulation/records.h"

using namespace vesk;

namespace {
void expect_vec(const DVec3& got, const DVec3& want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
}  // namespace

// East is a reference axis crossed with n. The usual reference (0,1,0) is parallel to n at the
// pole and would give a zero vector, so near the pole (1,0,0) takes over.
TEST(Geometry, TangentBasisAxesAndPoleSwitch) {
    auto polar = tangent_basis({0, 1, 0});
    expect_vec(polar.east, {0, 0, 1});
    expect_vec(polar.north, {1, 0, 0});
    auto eq = tangent_basis({1, 0, 0});
    expect_vec(eq.east, {0, 0, -1});
    expect_vec(eq.north, {0, 1, 0});
    for (DVec3 n : {DVec3(0, 1, 0), DVec3(1, 0, 0), normalize(DVec3(0.3, -0.8, 0.5))}) {
        auto b = tangent_basis(n);
        // East, north and n must form a right-handed set; swapping two axes would flip this sign.
        expect_vec(glm::cross(b.east, b.north), n, 1e-12);
    }
    // |n.y| = 0.92 exactly still uses the (0,1,0) reference: east = normalise((0,1,0) × n).
    DVec3 n(std::sqrt(1.0 - 0.92 * 0.92), 0.92, 0.0);
    // The case below means something only if y is exactly the threshold, so this is checked first.
    ASSERT_EQ(n.y, 0.92);
    expect_vec(tangent_basis(n).east, normalize(glm::cross(DVec3(0, 1, 0), n)));
}

TEST(Geometry, DistancesOffsetsAndFallbacks) {
    DVec3 a(1, 0, 0);
    EXPECT_NEAR(ground_distance_m(a, DVec3(0, 1, 0)), R * M_PI / 2, 1e-6);
    EXPECT_NEAR(ground_distance_m(a, DVec3(-1, 0, 0)), R * M_PI, 1e-6);
    // A zero offset still brings the input of length 2 back to unit length.
    expect_vec(offset_on_sphere(DVec3(2, 0, 0), {0, 1, 0}, {0, 0, 1}, 0, 0), a);
    auto tb = tangent_basis(a);
    DVec3 moved = offset_on_sphere(a, tb.east, tb.north, 10.0 / R, 0.0);
    EXPECT_NEAR(ground_distance_m(a, moved), 10.0, 1e-6);
    // There is no direction from a point to itself, so east stands in.
    expect_vec(tangent_direction(a, a), tb.east);
    EXPECT_FALSE(try_normalize(DVec3(0, 0, 0)));
    EXPECT_FALSE(try_normalize(DVec3(std::numeric_limits<double>::infinity(), 0, 0)));
    EXPECT_FALSE(try_normalize(DVec3(std::nan(""), 0, 0)));
}

TEST(Geometry, AvatarEyeLooksNorthWhenHeadingIsVertical) {
    DVec3 n(0, 0, 1);
    auto pose = avatar_eye_pose(n, n, 5.0, 0.5, 0.0f);
    expect_vec(pose.eye, n * (R + 1.1 + 5.0 + 0.5), 1e-6);
    // The target lies 100 m ahead of the eye, so the division gives a unit direction.
    DVec3 dir = (pose.target - pose.eye) / 100.0;
    expect_vec(dir, tangent_basis(n).north, 1e-9);
    EXPECT_EQ(pose.fov_y, 1.2217305f);
}

TEST(Geometry, TurnHeadingIsLimited) {
    DVec3 p(0, 0, 1);
    auto tb = tangent_basis(p);
    DVec3 turned = turn_heading_toward(p, tb.east, tb.north, 0.1);
    EXPECT_NEAR(std::acos(glm::dot(turned, tb.east)), 0.1, 1e-12);
    EXPECT_GT(glm::dot(turned, tb.north), 0.0);
    // North is about 1.57 rad away; a limit of 10 must stop there and not overshoot.
    expect_vec(turn_heading_toward(p, tb.east, tb.north, 10.0), tb.north, 1e-12);
}

TEST(Records, NewBuildingDefaults) {
    // Normal and heading are given with lengths 2 and 3 to show that create normalises the normal.
    auto ex = Building::create(BuildingKind::Extractor, {0, 2, 0}, {0, 0, 3}, BuildingState::construction(0.0f));
    EXPECT_EQ(ex.carriers, 4u);
    EXPECT_EQ(ex.health, 600.0f);
    EXPECT_EQ(ex.powered, 1);
    EXPECT_EQ(ex.enabled, 1);
    EXPECT_EQ(ex.faction, 0);
    expect_vec(ex.normal, {0, 1, 0});
    auto base = Building::create(BuildingKind::MainBase, {0, 1, 0}, {0, 0, 1}, BuildingState::operational());
    EXPECT_EQ(base.health, 1200.0f);
    EXPECT_EQ(base.carriers, 0u);
    EXPECT_EQ(spec(BuildingKind::TessFactory).cost[4], 20.0f);
    EXPECT_EQ(spec(BuildingKind::Sabatier).label, "CH4");
    // Guards against a spec entry that is stored under the wrong kind.
    for (auto k : ALL_BUILDING_KINDS) EXPECT_EQ(spec(k).kind, k);
}

TEST(Records, FrameFallsBackToEastWhenHeadingIsVertical) {
    auto b = Building::create(BuildingKind::Reactor, {1, 0, 0}, {1, 0, 0}, BuildingState::operational());
    auto f = b.frame();
    expect_vec(f.forward, tangent_basis({1, 0, 0}).east);
    EXPECT_EQ(f.radius_m, 8.0);
}

TEST(Records, NearestPortPicksRampBySideAndOffset) {
    DVec3 centre(0, 0, 1);
    auto wh = Building::create(BuildingKind::Warehouse, centre, {0, 1, 0}, BuildingState::operational());
    struct Case { uint8_t side; double offset; size_t want; };
    // At offset 3.0 the side alone decides between port 5 and port 2.
    for (auto c : {Case{1, 0.0, 5}, Case{1, 3.0, 5}, Case{0, 3.0, 2}}) {
        auto r = wh.nearest_port(1.0, {DVec3(7, 7, 7), centre, c.side, c.offset});
        ASSERT_TRUE(r) << int(c.side) << " " << c.offset;
        EXPECT_EQ(r->second, c.want) << int(c.side) << " " << c.offset;
        // The first vector passed in comes back unchanged, so exact equality is right here.
        EXPECT_EQ(r->first, DVec3(7, 7, 7));
    }
    auto tb = tangent_basis(centre);
    // 1.5 m from the centre is beyond the limit of 1.0, so no port is found.
    DVec3 far = offset_on_sphere(centre, tb.east, tb.north, 1.5 / R, 0);
    EXPECT_FALSE(wh.nearest_port(1.0, {far, far, 0, 0.0}));
    auto reactor = Building::create(BuildingKind::Reactor, centre, {0, 1, 0}, BuildingState::operational());
    // A reactor yields no port even at its very centre.
    EXPECT_FALSE(reactor.nearest_port(1.0, {centre, centre, 0, 0.0}));
}

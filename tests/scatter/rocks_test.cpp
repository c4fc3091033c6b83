/*
 * Checks that the rocks scattered over a planet are repeatable, stay in range and agree between
 * the ways of asking for them. The visitor walk over a seed, a unit direction and an angle serves
 * as the reference list. The circle query, the point test and the instance filler are then
 * compared with it for the same seed and place. Distances in metres become angles, or lengths on
 * the unit sphere, by dividing by R.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "scatter/rocks.h"
#include "terrain/terrain.h"

using namespace vesk;
using namespace vesk::scatter;

namespace {

// Y is the polar axis and longitude 0 lies on +Z, growing towards +X, so atan2(x, z) gives the
// longitude back.
DVec3 lat_lon(double lat, double lon) {
    return {std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)};
}

const DVec3 HERE = normalize(DVec3(0.3, 0.1, 0.9));

std::vector<RockSample> walk_all(uint64_t seed, const DVec3& p, double q) {
    std::vector<RockSample> out;
    // The cosine must belong to the same angle q, as walk takes both.
    walk(seed, p, q, std::cos(q), [&](const RockSample& r) { out.push_back(r); });
    return out;
}

}  // namespace

TEST(Rocks, SameSeedAndQuerySameList) {
    const auto a = rocks_in_radius(42, HERE, 400.0 / R);
    const auto b = rocks_in_radius(42, HERE, 400.0 / R);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, rocks_in_radius(43, HERE, 400.0 / R));
    for (const Rock& r : a) {
        EXPECT_LE(ground_distance_m(r.centre, HERE), 400.0 + 1e-6);
        // A circle's radius is 0.92 of the rock's, in units of R, so multiplying by R and dividing
        // by 0.92 recovers metres. The upper bound has slack for rounding on the way.
        EXPECT_GT(r.radius * R / 0.92, 3.0);
        EXPECT_LE(r.radius * R / 0.92, 11.0 + 1e-5);
    }
}

TEST(Rocks, SizesShadesAndRotationsStayInRange) {
    const auto all = walk_all(7, HERE, 600.0 / R);
    ASSERT_GT(all.size(), 50u);
    size_t large = 0;
    for (const RockSample& r : all) {
        EXPECT_GE(r.radius_m, 0.5);
        EXPECT_LE(r.radius_m, 11.0);
        EXPECT_GE(r.shade, 0.85);
        EXPECT_LT(r.shade, 1.17);
        EXPECT_GE(r.rotation_fraction, 0.0);
        EXPECT_LT(r.rotation_fraction, 1.0);
        if (is_large_rock(r.radius_m)) large++;
    }
    // The circle query must return just those walked rocks that is_large_rock accepts, so the two
    // counts match.
    EXPECT_EQ(rocks_in_radius(7, HERE, 600.0 / R).size(), large);
    EXPECT_LT(large, all.size());
}

TEST(Rocks, QueryAcrossTheDateLineSeesBothSides) {
    const DVec3 p = lat_lon(0.3, std::numbers::pi - 20.0 / R);  // 20 m west of +π
    const auto rocks = walk_all(11, p, 500.0 / R);
    bool east = false, west = false;
    for (const RockSample& r : rocks) {
        const double lon = std::atan2(r.dir.x, r.dir.z);
        if (lon > 0.0) west = true;  // just below +π
        if (lon < 0.0) east = true;  // just above −π
    }
    EXPECT_TRUE(east);
    EXPECT_TRUE(west);
}

TEST(Rocks, NearThePoleTheWholeBandIsWalked) {
    // The tiny Z keeps the point off the exact axis while leaving it practically at the pole.
    const DVec3 pole = normalize(DVec3(0.0, 1.0, 1e-9));
    const auto rocks = walk_all(5, pole, 100.0 / R);
    ASSERT_FALSE(rocks.empty());
    for (const RockSample& r : rocks) EXPECT_GE(glm::dot(r.dir, pole), std::cos(100.0 / R));
}

TEST(Rocks, ExactlyThreeMetresIsNeitherObstacleNorBlocker) {
    EXPECT_FALSE(is_large_rock(3.0));
    // This value lies halfway between 3 and the next float, and ties round to even, giving 3.0f.
    // The next value, 3.0000002, rounds up to about 3.00000024 and so counts as large.
    EXPECT_FALSE(is_large_rock(3.0000001192092896));
    EXPECT_TRUE(is_large_rock(3.0000002));
    EXPECT_TRUE(is_large_rock(11.0));
}

TEST(Rocks, NearUsesNinetyFivePercentAndCirclesNinetyTwo) {
    // Find a large rock and probe points at 0.93 of its radius from the centre.
    const auto all = walk_all(42, HERE, 2000.0 / R);
    // Points into the vector above, which must stay alive and unchanged while it is used.
    const RockSample* big = nullptr;
    for (const RockSample& r : all) {
        if (r.radius_m > 6.0) {
            big = &r;
            break;
        }
    }
    ASSERT_NE(big, nullptr);
    const TangentBasis b = tangent_basis(big->dir);
    const double rho = static_cast<double>(static_cast<float>(big->radius_m));
    // 0.93 falls between the two limits: for a 6 m rock the probe is 5.58 m out, past the 5.52 m
    // circle but within 5.7 m.
    const DVec3 p = offset_on_sphere(big->dir, b.east, b.north, 0.93 * rho / R, 0.0);
    EXPECT_TRUE(rock_near(42, p));
    EXPECT_TRUE(rock_near(42, big->dir));
    bool inside_circle = false;
    for (const Rock& r : rocks_in_radius(42, p, 40.0 / R)) {
        // Only the chosen rock's own circle counts, since a neighbour's might cover the probe.
        if (glm::length(r.centre - big->dir) < 1e-15 && glm::length(r.centre - p) < r.radius) inside_circle = true;
    }
    EXPECT_FALSE(inside_circle);
}

TEST(Rocks, InstancesCarryHeightsAndStopAtCapacity) {
    const Terrain flat = Terrain::flat_terrain();
    RockInstanceRequest req;
    // Far more room than the query needs, so that the list can match the walk one to one and in
    // order.
    req.capacity = 100000;
    req.terrain = &flat;
    req.origin = HERE * R;
    req.near_point = HERE;
    req.near_radius_m = 100.0;
    req.cap_height = [](const DVec3&) { return std::optional<double>(2.5); };
    rock_instances(9, HERE, 300.0 / R, req);
    const auto all = walk_all(9, HERE, 300.0 / R);
    ASSERT_EQ(req.instances.size(), all.size());
    // The cap is 2.5 everywhere over flat ground, which makes the largest difference exactly 2.5.
    EXPECT_EQ(req.max_cap_difference, 2.5);
    for (size_t i = 0; i < all.size(); i++) {
        const RockInstance& inst = req.instances[i];
        EXPECT_EQ(inst[3], static_cast<float>(all[i].radius_m));
        EXPECT_EQ(inst[8], inst[9]);
        EXPECT_EQ(inst[9], inst[10]);
        EXPECT_EQ(inst[11], 1.0f);
        EXPECT_LT(std::abs(inst[0]), 400.0f);
    }
    EXPECT_FALSE(req.near.empty());
    EXPECT_LE(req.near.size(), 256u);
    for (const auto& n : req.near) EXPECT_EQ(n[3], 0.0);

    RockInstanceRequest small;
    small.capacity = 3;
    small.terrain = &flat;
    rock_instances(9, HERE, 300.0 / R, small);
    EXPECT_EQ(small.instances.size(), 3u);
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "geo/sphere.h"

using namespace vesk;

namespace {
void expect_vec(const DVec3& got, const DVec3& want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
}  // namespace

TEST(Geometry, TangentBasisAxesAndPoleSwitch) {
    auto polar = tangent_basis({0, 1, 0});
    expect_vec(polar.east, {0, 0, 1});
    expect_vec(polar.north, {1, 0, 0});
    auto eq = tangent_basis({1, 0, 0});
    expect_vec(eq.east, {0, 0, -1});
    expect_vec(eq.north, {0, 1, 0});
    for (DVec3 n : {DVec3(0, 1, 0), DVec3(1, 0, 0), normalize(DVec3(0.3, -0.8, 0.5))}) {
        auto b = tangent_basis(n);
        expect_vec(glm::cross(b.east, b.north), n, 1e-12);
    }
    // |n.y| = 0.92 exactly still uses the (0,1,0) reference: east = normalise((0,1,0) × n).
    DVec3 n(std::sqrt(1.0 - 0.92 * 0.92), 0.92, 0.0);
    ASSERT_EQ(n.y, 0.92);
    expect_vec(tangent_basis(n).east, normalize(glm::cross(DVec3(0, 1, 0), n)));
}

TEST(Geometry, DistancesOffsetsAndFallbacks) {
    DVec3 a(1, 0, 0);
    EXPECT_NEAR(ground_distance_m(a, DVec3(0, 1, 0)), R * M_PI / 2, 1e-6);
    EXPECT_NEAR(ground_distance_m(a, DVec3(-1, 0, 0)), R * M_PI, 1e-6);
    expect_vec(offset_on_sphere(DVec3(2, 0, 0), {0, 1, 0}, {0, 0, 1}, 0, 0), a);
    auto tb = tangent_basis(a);
    DVec3 moved = offset_on_sphere(a, tb.east, tb.north, 10.0 / R, 0.0);
    EXPECT_NEAR(ground_distance_m(a, moved), 10.0, 1e-6);
    expect_vec(tangent_direction(a, a), tb.east);
    EXPECT_FALSE(try_normalize(DVec3(0, 0, 0)));
    EXPECT_FALSE(try_normalize(DVec3(std::numeric_limits<double>::infinity(), 0, 0)));
    EXPECT_FALSE(try_normalize(DVec3(std::nan(""), 0, 0)));
}

// A tiny vector whose square is subnormal still gives a unit vector along it; one whose square
// underflows to zero gives none, as a zero vector does; a vector whose square is normal gives
// exactly v · (1 / |v|), as it always did.
TEST(Geometry, TryNormalizeScalesTinyVectorsAndKeepsTheRest) {
    const struct {
        DVec3 v, want;
    } tiny[] = {
        {{3e-162, 0, 0}, {1, 0, 0}},
        {{0, -3e-162, 4e-162}, {0, -0.6, 0.8}},
        {{2.5e-162, 0, -2.5e-162}, {std::sqrt(0.5), 0, -std::sqrt(0.5)}},
        {{1.2e-154, 0.5e-154, 0}, {12.0 / 13.0, 5.0 / 13.0, 0}},  // the square just below the normal range
    };
    for (const auto& c : tiny) {
        SCOPED_TRACE(::testing::Message() << c.v.x << ", " << c.v.y << ", " << c.v.z);
        const auto n = try_normalize(c.v);
        ASSERT_TRUE(n);
        EXPECT_NEAR(glm::length(*n), 1.0, 1e-15);
        expect_vec(*n, c.want, 1e-15);
    }
    const double min_sub = std::numeric_limits<double>::denorm_min();
    for (const DVec3 v : {DVec3(0.0, -0.0, 0.0), DVec3(1e-200, 1e-200, 0), DVec3(0, 0, -min_sub)}) {
        EXPECT_FALSE(try_normalize(v)) << v.x << ", " << v.y << ", " << v.z;
    }

    for (const DVec3 v : {DVec3(3, 4, 12), DVec3(0.3, -0.8, 0.5), DVec3(1e-150, 2e-151, 0), DVec3(0x1p-511, 0, 0),
                          DVec3(1e150, -1e150, 3e149), DVec3(2e-154, 0, 0)}) {
        SCOPED_TRACE(::testing::Message() << v.x << ", " << v.y << ", " << v.z);
        const auto n = try_normalize(v);
        ASSERT_TRUE(n);
        EXPECT_EQ(*n, v * (1.0 / glm::length(v)));
    }
}

// The chord shortcuts must give exactly what the arcsine gives, also for points whose angle
// rounds to either side of the limit.
TEST(Geometry, ChordShortcutsAgreeExactlyWithTheArc) {
    const DVec3 a = normalize(DVec3(0.3, -0.8, 0.5));
    const DVec3 e = tangent_basis(a).east;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double limit : {1e-9, 12.0 / R, 6000.0 / R, 0.5, 1.2, 3.0}) {
        std::vector<DVec3> points{a, -a, DVec3(nan, 0.0, 0.0)};
        for (const double scale : {0.25, 0.999, 1.0 - 1e-12, 1.0 + 1e-12, 1.001, 4.0}) {
            const double t = limit * scale;
            points.push_back(normalize(a * std::cos(t) + e * std::sin(t)));
        }
        // Angles within a few units in the last place of the limit.
        for (int k = -40; k <= 40; k++) {
            const double t = limit * (1.0 + k * 1e-16);
            points.push_back(a * std::cos(t) + e * std::sin(t));
        }
        for (const DVec3& b : points) {
            const double arc = ground_angle(a, b);
            EXPECT_EQ(ground_angle_below(a, b, limit), arc < limit) << limit << " " << arc;
            const double capped = ground_angle_up_to(a, b, limit);
            const double want = std::min(limit, arc);
            EXPECT_TRUE(capped == want || (std::isnan(capped) && std::isnan(want))) << limit << " " << arc;
            EXPECT_FALSE(ground_angle_floor(a, b) > arc) << arc;
        }
    }
}

TEST(Geometry, AvatarEyeLooksNorthWhenHeadingIsVertical) {
    DVec3 n(0, 0, 1);
    auto pose = avatar_eye_pose(n, n, 5.0, 0.5, 0.0f);
    expect_vec(pose.eye, n * (R + 1.1 + 5.0 + 0.5), 1e-6);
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
    expect_vec(turn_heading_toward(p, tb.east, tb.north, 10.0), tb.north, 1e-12);
}

// Whatever the heading and the wanted direction, the new heading is a unit vector of the tangent
// plane turned by the smaller of the limit and the angle between the two tangent directions.
TEST(Geometry, TurnedHeadingLiesInTheTangentPlane) {
    struct Case {
        const char* name;
        DVec3 p;
        DVec3 heading;
        DVec3 desired;
        double tau;
        double turned;  // expected angle from the projected heading, radians
    };
    const DVec3 tilted = normalize(DVec3(0.3, -0.5, 0.81));
    const DVec3 polar = normalize(DVec3(0.01, 0.9999, -0.02));
    const DVec3 axis(0, 0, 1);
    const TangentBasis t = tangent_basis(tilted);
    const TangentBasis q = tangent_basis(polar);
    const Case cases[] = {
        {"heading mostly along the normal", tilted, tilted * 5.0 + t.east, t.north, 0.3, 0.3},
        {"wanted direction behind", tilted, t.east, -t.east + 1e-9 * t.north, 0.5, 0.5},
        {"wanted direction within the limit", tilted, t.east, t.east * std::cos(0.05) + t.north * std::sin(0.05), 0.1,
         0.05},
        {"near the pole", polar, q.north, q.east + 3.0 * polar, 0.2, 0.2},
        {"heading along the normal: east stands in", axis, 3.0 * axis, DVec3(0, 1, 0), 0.4, 0.4},
        {"wanted along the normal: east stands in", axis, DVec3(0, 1, 0), -axis, 0.25, 0.25},
        {"no limit", tilted, t.east, -t.north, 10.0, std::acos(-1.0) / 2.0},
    };
    for (const Case& c : cases) {
        const DVec3 r = turn_heading_toward(c.p, c.heading, c.desired, c.tau);
        EXPECT_NEAR(glm::length(r), 1.0, 1e-15) << c.name;
        EXPECT_NEAR(glm::dot(r, c.p), 0.0, 1e-15) << c.name;
        const DVec3 from = tangent_direction(c.p, c.heading);
        EXPECT_NEAR(std::acos(std::clamp(glm::dot(r, from), -1.0, 1.0)), c.turned, 1e-9) << c.name;
    }
}

// A normal so long that the turned heading's length overflows has no finite heading to give:
// east of the normal stands in, as for a heading with no tangent part. (Its east is finite: the
// normal lies almost along the reference axis.)
TEST(Geometry, TurnedHeadingFallsBackToEastWhenNotFinite) {
    const DVec3 p(1e200, 1.0, 0.0);
    ASSERT_EQ(tangent_basis(p).east, DVec3(0, 0, 1));
    const DVec3 r = turn_heading_toward(p, DVec3(0, 0, 1), DVec3(-1e-200, 1.0, 0.0), 0.5);
    EXPECT_EQ(r, DVec3(0, 0, 1)) << r.x << "," << r.y << "," << r.z;
}

// Longitude 0 lies along +z and +90 along +x; latitude +90 is +y. The inverse returns what
// direction_of_lonlat was given, and a y just past ±1 (rounding of a normalised vector) still
// gives ±90 rather than NaN.
TEST(Geometry, LongitudeAndLatitudeOfADirection) {
    struct Case { DVec3 d; double lon; double lat; };
    const Case cases[] = {
        {{0.0, 0.0, 1.0}, 0.0, 0.0},
        {{1.0, 0.0, 0.0}, 90.0, 0.0},
        {{0.0, 0.0, -1.0}, 180.0, 0.0},
        {{-1.0, 0.0, 0.0}, -90.0, 0.0},
        {{0.0, 1.0, 0.0}, 0.0, 90.0},
        {{0.0, 1.0 + 1e-15, 0.0}, 0.0, 90.0},
        {{0.0, -1.0 - 1e-15, 0.0}, 0.0, -90.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(longitude_deg_of(c.d), c.lon, 1e-12) << c.d.x << "," << c.d.y << "," << c.d.z;
        EXPECT_NEAR(latitude_deg_of(c.d), c.lat, 1e-12) << c.d.x << "," << c.d.y << "," << c.d.z;
    }
    for (const auto& [lon, lat] : std::vector<std::pair<double, double>>{{-137.4, -48.61}, {12.5, 33.0}, {179.9, 89.5}}) {
        const DVec3 d = direction_of_lonlat(lon, lat);
        EXPECT_NEAR(longitude_deg_of(d), lon, 1e-9);
        EXPECT_NEAR(latitude_deg_of(d), lat, 1e-9);
    }
}

/*
 * Checks the geometry of standing and turning on a sphere: angles, compass bearings, limited turns
 * of a heading, and the tilt and height range of the ground under a body. Directions start at the
 * sphere's centre and R is its radius in metres, so a short step of s metres is an angle of s / R.
 * The ground functions accept different types that offer height_at, which lets two tiny grounds
 * with answers known by hand replace real terrain.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "geo/ground_frame.h"

using namespace vesk;

namespace {

struct FlatGround {
    double h = 0.0;
    double height_at(const DVec3&) const { return h; }
};

// Rises one metre per metre toward +x around (0, 0, 1): a 45° slope to the east.
struct EastSlope {
    // Close to (0, 0, 1) a point s metres to the east has d.x = s / R, so the height comes out as
    // s.
    double height_at(const DVec3& d) const { return d.x * R; }
};

// Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN;
// the clamp prevents that.
double angle_between(const DVec3& a, const DVec3& b) { return std::acos(std::clamp(glm::dot(a, b), -1.0, 1.0)); }

}  // namespace

TEST(GroundFrame, ChordAngle) {
    EXPECT_EQ(chord_angle({0, 0, 1}, {0, 0, 1}), 0.0);
    EXPECT_NEAR(chord_angle({0, 0, 1}, {0, 0, -1}), M_PI, 1e-12);
    EXPECT_NEAR(chord_angle({0, 0, 1}, {1, 0, 0}), M_PI / 2, 1e-12);
}

TEST(GroundFrame, CompassBearings) {
    const DVec3 from(0, 0, 1);
    // The targets built from this step are not normalised. Their length exceeds 1 by only about
    // step² / 2, too little to move the distance out of its tolerance.
    const double step = 100.0 / R;
    struct Case {
        DVec3 to;
        float bearing;
    } cases[] = {{{0, step, 1}, 0.0f}, {{step, 0, 1}, 90.0f}, {{0, -step, 1}, 180.0f}, {{-step, 0, 1}, 270.0f}};
    for (const Case& c : cases) {
        auto bd = geo::bearing_and_distance(from, c.to, {0, 0, 0});
        EXPECT_NEAR(bd.bearing_deg, c.bearing, 1e-3) << c.bearing;
        EXPECT_GE(bd.bearing_deg, 0.0f);
        EXPECT_LT(bd.bearing_deg, 360.0f);
        EXPECT_NEAR(bd.distance_m, 100.0, 1e-3);
    }
    // Same point: the fallback decides, and with none the bearing is north.
    EXPECT_NEAR(geo::bearing_and_distance(from, from, {1, 0, 0}).bearing_deg, 90.0f, 1e-4);
    auto none = geo::bearing_and_distance(from, from, {0, 0, 0});
    EXPECT_EQ(none.bearing_deg, 0.0f);
    EXPECT_EQ(none.distance_m, 0.0);
    // A hair west of north stays below 360.
    float nw = geo::bearing_and_distance(from, {-1e-15, step, 1}, {0, 0, 0}).bearing_deg;
    // The true bearing is so little below 360 that it rounds to 360.0f as a float, so the range
    // has to hold after the conversion too.
    EXPECT_LT(nw, 360.0f);
    // Finite at the pole, where the frame switches its reference axis.
    auto polar = geo::bearing_and_distance({0, 1, 0}, normalize(DVec3(0, 1, step)), {0, 0, 0});
    EXPECT_TRUE(std::isfinite(polar.bearing_deg));
}

TEST(GroundFrame, TurnHeadingTowardIsBounded) {
    const DVec3 n(0, 0, 1), east(1, 0, 0), north(0, 1, 0);
    DVec3 turned = turn_heading_toward(n, east, north, 0.1);
    EXPECT_NEAR(angle_between(turned, east), 0.1, 1e-12);
    EXPECT_NEAR(glm::dot(turned, n), 0.0, 1e-12);
    // This goal is atan(0.05), about 0.05 rad, from east. That is within the limit of 0.1, so the
    // turn must land on it and not overshoot.
    DVec3 near_goal = normalize(east + 0.05 * north);
    EXPECT_NEAR(angle_between(turn_heading_toward(n, east, near_goal, 0.1), near_goal), 0.0, 1e-9);
}

TEST(GroundFrame, FitToGroundFollowsAndLimitsTheSlope) {
    const DVec3 n(0, 0, 1);
    DVec3 flat = fit_to_ground4(n, 5.0, R, 10.0, FlatGround{3.0});
    EXPECT_NEAR(glm::length(flat - n), 0.0, 1e-12);
    // The slope is 45°, so a limit of 10° decides the result here, while the 60° limit below
    // leaves the full 45°.
    DVec3 tilted = fit_to_ground4(n, 5.0, R, 10.0, EastSlope{});
    EXPECT_NEAR(angle_between(tilted, n) * 180.0 / M_PI, 10.0, 1e-4);
    EXPECT_LT(tilted.x, 0.0);  // leans away from the uphill side
    DVec3 free = fit_to_ground4(n, 5.0, R, 60.0, EastSlope{});
    EXPECT_NEAR(angle_between(free, n) * 180.0 / M_PI, 45.0, 1e-3);
}

TEST(GroundFrame, GroundSpan) {
    auto flat = ground_span({0, 1, 0}, 12.0, R, FlatGround{-4.5});
    // With ground below zero, a highest value that started from 0 instead of from a sample would
    // wrongly stay at 0.
    EXPECT_EQ(flat.first, -4.5);
    EXPECT_EQ(flat.second, -4.5);
    auto slope = ground_span({0, 0, 1}, 12.0, R, EastSlope{});
    // The reach of 12 m goes both ways, so on a slope of one in one the lowest point is 12 m down
    // to the west and the highest 12 m up to the east.
    EXPECT_NEAR(slope.first, -12.0, 1e-6);
    EXPECT_NEAR(slope.second, 12.0, 1e-6);
}

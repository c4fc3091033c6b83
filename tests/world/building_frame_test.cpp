/*
 * Checks the gate and rally points that building_frame derives from a building's position, kind,
 * heading and optional rally. The points are unit vectors, so distances between them are measured
 * along the ground in metres.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "world/building_frame.h"

using namespace vesk;

namespace {

const DVec3 BUILDING_FRAME_C = normalize(DVec3(0.2, 0.4, 0.9));

TEST(BuildingFrame, GateTwoMetresOutsideAndRallyTwelve) {
    // A TessFactory's radius is 9 m.
    const TangentBasis tb = tangent_basis(BUILDING_FRAME_C);
    Building f = Building::create(BuildingKind::TessFactory, BUILDING_FRAME_C, tb.north, BuildingState::operational());
    const GateRally g = building_frame(f);
    // The gate is at 9 + 2 = 11 m and the default rally at 9 + 12 = 21 m on the same line, hence
    // 10 m between them.
    EXPECT_NEAR(ground_distance_m(g.gate, BUILDING_FRAME_C), 11.0, 1e-6);
    EXPECT_NEAR(ground_distance_m(g.rally, BUILDING_FRAME_C), 21.0, 1e-6);
    EXPECT_NEAR(ground_distance_m(g.gate, g.rally), 10.0, 1e-6);
    EXPECT_GT(glm::dot(g.gate - BUILDING_FRAME_C, tb.north), 0.0);
    EXPECT_NEAR(glm::length(g.gate), 1.0, 1e-15);
    // The factor 3 makes the stored rally no unit vector; it must replace the default point and
    // come back normalised.
    const DVec3 rally = offset_on_sphere(BUILDING_FRAME_C, tb.east, tb.north, 40.0 / R, 0.0) * 3.0;
    f.rally = rally;
    EXPECT_EQ(building_frame(f).rally, normalize(rally));
}

TEST(BuildingFrame, OnlyTheTangentPartOfTheHeadingCountsAndItsLengthNot) {
    const TangentBasis tb = tangent_basis(BUILDING_FRAME_C);
    const DVec3 heading = normalize(tb.east + tb.north);
    const Building plain = Building::create(BuildingKind::TessFactory, BUILDING_FRAME_C, heading, BuildingState::operational());
    Building lifted = plain;
    // Adding a part along the normal and stretching by 5 must leave the gate where it was.
    lifted.heading = (heading + 0.3 * BUILDING_FRAME_C) * 5.0;
    const GateRally a = building_frame(plain);
    const GateRally b = building_frame(lifted);
    EXPECT_NEAR(glm::length(a.gate - b.gate), 0.0, 1e-15);
    EXPECT_NEAR(ground_distance_m(b.gate, BUILDING_FRAME_C), 11.0, 1e-6);
    EXPECT_GT(glm::dot(a.gate - BUILDING_FRAME_C, tb.east), 0.0);
    EXPECT_GT(glm::dot(a.gate - BUILDING_FRAME_C, tb.north), 0.0);
    // A heading along the normal has no tangent part: east.
    Building up = plain;
    up.heading = BUILDING_FRAME_C;
    EXPECT_GT(glm::dot(building_frame(up).gate - BUILDING_FRAME_C, tb.east), 0.0);
}

}  // namespace

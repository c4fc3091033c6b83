/*
 * Drives camera_director_step with hand-made inputs and checks which shot it picks, how long the
 * shot lasts and where the view goes. The director's state persists between steps, so the tests
 * reach a change of shot by writing shot_timer or shot_count and then stepping with dt 0, which
 * lets the choice run without any easing. The first step on fresh state starts a shot, so those
 * writes must come after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "camera/camera_director.h"

namespace vesk {
namespace {

const DVec3 CAMERA_DIRECTOR_SITE = glm::normalize(DVec3(0.3, 0.2, 0.9));

// Turns n toward east by m / R radians, which moves it m metres along the ground. n and east are
// perpendicular unit vectors, so the result keeps unit length.
DVec3 camera_director_east_of(const DVec3& n, double m) {
    const double a = m / R;
    return std::cos(a) * n + std::sin(a) * tangent_basis(n).east;
}

TEST(CameraDirector, NothingToShowLeavesItUninitialised) {
    CameraDirector d;
    // With no inputs the step returns nothing, and the 0.5 s is not added to the shot timer.
    EXPECT_FALSE(camera_director_step(d, 0.5f, {}));
    EXPECT_FALSE(d.initialised);
    EXPECT_EQ(d.shot_timer, 0.0f);
}

TEST(CameraDirector, OneColonyEstablishesItAndTheShotLastsTenSeconds) {
    CameraDirector d;
    DirectorInputs in;
    in.colonies = {CAMERA_DIRECTOR_SITE};
    const auto first = camera_director_step(d, 0.1f, in);
    ASSERT_TRUE(first);
    EXPECT_TRUE(d.initialised);
    EXPECT_EQ(d.kind, ShotKind::Establish);
    EXPECT_EQ(d.anchor, CAMERA_DIRECTOR_SITE);
    // From 600 m toward the Establish start of 520 m.
    EXPECT_LT(first->altitude_m, 600.0);
    EXPECT_GT(first->altitude_m, 520.0);
    // After 0.1 s of a 10 s shot the goal is 520 − 200·w(0.01) with w = s²(3 − 2s).
    const double dt = static_cast<double>(0.1f);
    // The float is widened on purpose: a plain 0.1 differs by 1.5e-9, enough to shift the altitude
    // by about 1.6e-7 m and miss the 1e-9 tolerance. Here s = 0.01, the goal is about 519.94 m and
    // the eased altitude about 588.16 m.
    const double s = static_cast<double>(0.1f) / 10.0;
    const double goal = 520.0 - 200.0 * s * s * (3.0 - 2.0 * s);
    EXPECT_NEAR(first->altitude_m, 600.0 + (goal - 600.0) * (1.0 - std::exp(-1.6 * dt)), 1e-9);
    EXPECT_LT(glm::length(first->focus - CAMERA_DIRECTOR_SITE) * R, 200.0);
    for (int i = 0; i < 98; ++i) camera_director_step(d, 0.1f, in);  // 9.9 s
    EXPECT_EQ(d.shot_count, 0u);
    // The first step and the 98 in the loop make 9.9 s. Two more are taken so that the timer gets
    // past 10 s whichever way the sum of 0.1f rounds.
    camera_director_step(d, 0.1f, in);  // 10 s
    camera_director_step(d, 0.1f, in);
    EXPECT_EQ(d.shot_count, 1u);
    EXPECT_EQ(d.kind, ShotKind::Orbit) << "n − 1 even: the colony is orbited by rule 6";
}

TEST(CameraDirector, FourthShotWithTwoColoniesEstablishesTheFirst) {
    CameraDirector d;
    DirectorInputs in;
    in.colonies = {CAMERA_DIRECTOR_SITE, camera_director_east_of(CAMERA_DIRECTOR_SITE, 5'000.0)};
    camera_director_step(d, 0.0f, in);
    d.shot_count = 3;
    // A timer equal to the duration already ends the shot, even with dt 0, so the count goes from
    // 3 to 4.
    d.shot_timer = d.shot_duration;
    camera_director_step(d, 0.0f, in);
    EXPECT_EQ(d.shot_count, 4u);
    EXPECT_EQ(d.kind, ShotKind::Establish);
    EXPECT_EQ(d.anchor, in.colonies[0]);
    EXPECT_EQ(d.shot_duration, 10.0f);
}

TEST(CameraDirector, BattleShotEndsOnceItsListEmptiesAfterThreeSeconds) {
    CameraDirector d;
    DirectorInputs in;
    in.colonies = {CAMERA_DIRECTOR_SITE};
    in.battles = {camera_director_east_of(CAMERA_DIRECTOR_SITE, 900.0)};
    camera_director_step(d, 0.0f, in);
    d.shot_timer = d.shot_duration;
    camera_director_step(d, 0.0f, in);
    ASSERT_EQ(d.kind, ShotKind::Battle);
    EXPECT_EQ(d.shot_duration, 20.0f);
    in.battles.clear();
    const uint32_t count = d.shot_count;
    // The new shot's timer starts at 0, so this step brings it to exactly 3 s and the shot stays.
    // Another 0.01 s ends it, long before its 20 s are over.
    camera_director_step(d, 3.0f, in);
    EXPECT_EQ(d.shot_count, count) << "not above 3 s yet";
    camera_director_step(d, 0.01f, in);
    EXPECT_EQ(d.shot_count, count + 1);
}

TEST(CameraDirector, SubjectJumpNearASiteRetargetsOnlyBeyondThreeHundredMetres) {
    CameraDirector d;
    DirectorInputs in;
    in.colonies = {CAMERA_DIRECTOR_SITE};
    in.subject = CAMERA_DIRECTOR_SITE;
    const DVec3 site = camera_director_east_of(CAMERA_DIRECTOR_SITE, 2'000.0);
    in.sites = {site};
    camera_director_step(d, 0.0f, in);  // the subject is remembered
    // 4.5 s is well short of the shot's normal end, so a new shot here can only come from the
    // subject's move.
    d.shot_timer = 4.5f;
    in.subject = camera_director_east_of(CAMERA_DIRECTOR_SITE, 250.0);
    camera_director_step(d, 0.0f, in);
    EXPECT_EQ(d.shot_count, 0u) << "a 250 m move never retargets";
    const DVec3 jumped = camera_director_east_of(site, 50.0);  // 1,800 m from the last subject, beside the site
    in.subject = jumped;
    d.shot_timer = 4.5f;
    camera_director_step(d, 0.0f, in);
    EXPECT_EQ(d.shot_count, 1u);
    EXPECT_EQ(d.kind, ShotKind::PushIn);
    EXPECT_EQ(d.shot_duration, 16.0f);
    EXPECT_EQ(d.anchor, jumped);
    EXPECT_EQ(d.shot_timer, 0.0f);
}

TEST(CameraDirector, AltitudeIsClampedAndZeroTimeMovesNothing) {
    DirectorInputs in;
    in.colonies = {CAMERA_DIRECTOR_SITE};
    for (const double stored : {1.0, 1e9}) {
        CameraDirector d;
        camera_director_step(d, 0.0f, in);
        // Only the returned shot is clamped; the stored altitude keeps its out-of-range value when
        // no time passes.
        d.altitude = stored;
        const auto shot = camera_director_step(d, 0.0f, in);
        ASSERT_TRUE(shot);
        EXPECT_GE(shot->altitude_m, DIRECTOR_MIN_ALT_M);
        EXPECT_LE(shot->altitude_m, DIRECTOR_MAX_ALT_M);
        EXPECT_EQ(d.altitude, stored) << "dt 0 does not ease";
        EXPECT_EQ(d.orbit_angle, 0.0);
        EXPECT_LT(glm::length(d.focus - CAMERA_DIRECTOR_SITE), 1e-15);
    }
}

TEST(CameraDirector, NearThePoleTheCircleStaysFinite) {
    CameraDirector d;
    DirectorInputs in;
    // About 0.57° from +y. The finite check matters because a NaN focus would still come back as a
    // shot.
    in.colonies = {glm::normalize(DVec3(0.01, 0.999, 0.0))};
    const auto shot = camera_director_step(d, 0.5f, in);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(std::isfinite(shot->focus.x) && std::isfinite(shot->focus.y) && std::isfinite(shot->focus.z));
}

}  // namespace
}  // namespace vesk

// Sky time, sun, camera ground, snapshot interpolation and the shadow selection numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/render/shadow_select.h"
#include "app/render/sky_ground.h"
#include "app/state/unit_interpolation.h"

using namespace vesk;
using namespace vesk::app;
using namespace std::chrono_literals;

namespace {

TEST(SkyTime, FixedTimeOfDayAndTimeScale) {
    EXPECT_EQ(sky_time(900, false, 0.5, 60.0), 0.0);
    // 900 ticks at scale 60 give 1800 s, so 30 ticks make one second before scaling. The network
    // match below gives the same 1800, which shows that it uses 60 even when 0 is passed.
    EXPECT_DOUBLE_EQ(sky_time(900, false, std::nullopt, 60.0), 1800.0);
    EXPECT_DOUBLE_EQ(sky_time(900, false, std::nullopt, 0.0), 0.0);  // VESK_TIMESCALE −5 reads as 0
    EXPECT_DOUBLE_EQ(sky_time(900, true, 0.5, 0.0), 1800.0);          // network match: neither applies
}

TEST(SkyTime, NoonOverTheStartMeridianWithNoDeclination) {
    const double start_lon = 0.3487;  // radians
    // A fixed time of day of 0.5 gives sky time 0 whatever the tick, and at time 0 the sun stands
    // over the start meridian. Longitude is atan2(x, z), with y along the polar axis.
    const glm::vec3 sun = sun_direction(sky_time(12345, false, 0.5, 60.0), start_lon);
    EXPECT_NEAR(sun.y, 0.0f, 1e-7f);  // δ = 0
    EXPECT_NEAR(std::atan2(sun.x, sun.z), start_lon, 1e-6);
    // A quarter sol later the sun has turned 90° west.
    const glm::vec3 later = sun_direction(SOL_SECS / 4.0, 0.0);
    EXPECT_NEAR(std::atan2(later.x, later.z), -std::numbers::pi / 2.0, 1e-3);
}

TEST(CameraGround, SampleOffsetAndSmoothing) {
    // The offset is 0.3 of the distance, held between 10 and 6000: 5 would give 1.5 and is raised,
    // 1000 gives 300, and 100,000 would give 30,000 and is cut.
    EXPECT_EQ(ground_sample_offset(5.0), 10.0);
    EXPECT_EQ(ground_sample_offset(1000.0), 300.0);
    EXPECT_EQ(ground_sample_offset(100'000.0), 6000.0);
    EXPECT_EQ(smooth_ground(0.0, 80.0), 80.0);   // more than 50 m: at once
    EXPECT_EQ(smooth_ground(0.0, 40.0), 20.0);   // else halfway
    // A difference of exactly 50 m still goes halfway, and the rule works downwards as well as
    // upwards.
    EXPECT_EQ(smooth_ground(100.0, 50.0), 75.0);
    const Terrain flat = Terrain::flat_terrain();
    const DVec3 n(0.0, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(ground_target(flat, n, 500.0), flat.height_at(n));
}

TEST(SkyBodies, AtmosphereHorizonAndMoonSizes) {
    const DVec3 focus(0.0, 0.0, 1.0);
    const glm::vec3 sun(0.0f, 0.0f, 1.0f);
    // The atmosphere fades with the eye's height: full at 100 m, half at 50 km, none at 90 km.
    const SkyBodies low = sky_bodies(0.0, focus * (R + 100.0), focus, 0.0, 0.0, sun, 1.0);
    EXPECT_EQ(low.atmosphere, 1.0f);
    EXPECT_NEAR(low.horizon_dip, -std::sqrt((R + 100.0) * (R + 100.0) - 3380500.0 * 3380500.0) / (R + 100.0), 1e-6);
    EXPECT_EQ(low.sun, sun);
    const SkyBodies high = sky_bodies(0.0, focus * (R + 90'000.0), focus, 0.0, 0.0, sun, 1.0);
    EXPECT_EQ(high.atmosphere, 0.0f);
    const SkyBodies mid = sky_bodies(0.0, focus * (R + 50'000.0), focus, 0.0, 0.0, sun, 1.0);
    EXPECT_NEAR(mid.atmosphere, 0.5f, 1e-6f);
    // This eye is inside the horizon sphere of radius 3,380,500, where the root in the formula
    // above would be taken of a negative number, so the dip is 0.
    EXPECT_EQ(sky_bodies(0.0, focus * 3'000'000.0, focus, 0.0, 0.0, sun, 1.0).horizon_dip, 0.0f);
    // At t = 0 the inner moon stands 9,376 km out on the turned x axis; from near the centre
    // its angular radius is asin(11.1 km / distance), ten times larger with the switch at 10.
    const SkyBodies centre = sky_bodies(0.0, DVec3(0.0), focus, 0.0, 0.0, sun, 1.0);
    EXPECT_NEAR(centre.inner_moon_radius, std::asin(11'100.0 / 9'376'000.0), 1e-7);
    EXPECT_NEAR(centre.inner_moon.y, -0.018848439715408175, 1e-6);
    const SkyBodies big = sky_bodies(0.0, DVec3(0.0), focus, 0.0, 0.0, sun, 10.0);
    EXPECT_NEAR(big.inner_moon_radius, std::asin(111'000.0 / 9'376'000.0), 1e-7);
    // With such a scale the ratio passed to asin would be above 1, where it has no value. It has
    // to be capped, which gives the largest angle, a quarter turn.
    EXPECT_NEAR(sky_bodies(0.0, DVec3(0.0), focus, 0.0, 0.0, sun, 1e9).outer_moon_radius, std::numbers::pi / 2, 1e-6);
}

// Common start of the interpolation tests. Times are counted from t0 and handed to step, so no
// test waits on a real clock; heads serves the tests that need one heading.
struct InterpCase {
    UnitInterpolation ip;
    Instant t0{};
    std::vector<DVec3> heads{DVec3(1.0, 0.0, 0.0)};
};

TEST(Interpolation, StillUnitsStandAtTheSnapshotAndMovingOnesBlendUpTo120Percent) {
    InterpCase c;
    const DVec3 a(0.0, 0.0, 1.0);
    const DVec3 tiny = glm::normalize(a + DVec3(0.05 / R, 0.0, 0.0));  // 5 cm
    const DVec3 far = glm::normalize(a + DVec3(1.0 / R, 0.0, 0.0));     // 1 m
    c.ip.step(1, {a, a}, {c.heads[0], c.heads[0]}, c.t0);
    // The first argument numbers the snapshot. A new number shifts the old positions back and
    // restarts the blend, whereas the later call with 2 again only moves time on within the same
    // pair.
    c.ip.step(2, {tiny, far}, {c.heads[0], c.heads[0]}, c.t0 + 33ms);
    EXPECT_EQ(c.ip.positions[0], tiny);
    // Right after the change α = 0: the moving unit stands where the older snapshot had it.
    EXPECT_NEAR(glm::length(c.ip.positions[1] - a) * R, 0.0, 1e-6);
    c.ip.step(2, {tiny, far}, {c.heads[0], c.heads[0]}, c.t0 + 10s);  // very late: capped at 1.2
    EXPECT_LE(c.ip.alpha(c.t0 + 10s), MAX_BLEND);
    // The blend may run past the newest snapshot by a fifth: a unit that moved 1 m is drawn 1.2 m
    // from its start, and after 10 s it is still no further.
    EXPECT_NEAR(glm::length(c.ip.positions[1] - a) * R, 1.2, 1e-3);
    EXPECT_EQ(c.ip.positions[0], tiny);
}

// The heading follows its unit: blended only when the unit moved at least 6 cm, else the
// snapshot's own (a unit turning on the spot shows its new heading at once).
TEST(Interpolation, TheHeadingBlendsOnlyWhenTheUnitMovedSixCentimetres) {
    const DVec3 a(0.0, 0.0, 1.0);
    const DVec3 east(1.0, 0.0, 0.0), north(0.0, 1.0, 0.0);
    const struct {
        const char* what;
        double moved_m;
        DVec3 heading;  // right after the change (α = 0)
    } cases[] = {
        {"turning on the spot", 0.0, north},
        {"5 cm", 0.05, north},
        {"1 m", 1.0, east},
    };
    for (const auto& k : cases) {
        InterpCase c;
        const DVec3 to = glm::normalize(a + DVec3(0.0, k.moved_m / R, 0.0));
        c.ip.step(1, {a}, {east}, c.t0);
        c.ip.step(2, {to}, {north}, c.t0 + 33ms);
        ASSERT_EQ(c.ip.headings.size(), 1u);
        // At α = 0 a blended heading still equals the older one, east, and an unblended one is
        // already north, so this moment tells the two cases apart.
        EXPECT_NEAR(glm::length(c.ip.headings[0] - k.heading), 0.0, 1e-12) << k.what;
    }
}

TEST(Interpolation, IntervalIgnoresGapsOfTwoSecondsOrUnderOneMillisecond) {
    InterpCase c;
    const DVec3 a(0.0, 0.0, 1.0);
    c.ip.step(1, {a}, c.heads, c.t0);
    const float start = c.ip.interval;
    // Two seconds is already too long to count, so the average stays as it was; the same holds for
    // the 0.5 ms that follow.
    c.ip.step(2, {a}, c.heads, c.t0 + 2s);
    EXPECT_EQ(c.ip.interval, start);
    c.ip.step(3, {a}, c.heads, c.t0 + 2s + 500us);
    EXPECT_EQ(c.ip.interval, start);
    // An ignored gap still moves the time of the last snapshot. This gap is therefore 50 ms, not
    // the 2.05 s since the first one, and enters the average with a weight of a tenth.
    c.ip.step(4, {a}, c.heads, c.t0 + 2s + 500us + 50ms);
    EXPECT_NEAR(c.ip.interval, 0.9f * start + 0.1f * 0.05f, 1e-6f);
}

TEST(Interpolation, NewUnitsAppearAtTheirSnapshotPositionAndOffDoesNothing) {
    InterpCase c;
    const DVec3 a(0.0, 0.0, 1.0), b(0.0, 1.0, 0.0);
    c.ip.step(1, {a}, c.heads, c.t0);
    // Unit 1 has no older position to blend from, so it stands at its snapshot position even at α
    // = 0, and a growing list must not read past the older one.
    c.ip.step(2, {a, b}, {c.heads[0], c.heads[0]}, c.t0 + 30ms);
    EXPECT_EQ(c.ip.positions[1], b);
    UnitInterpolation off;
    // When switched off, step leaves the lists empty and ready false, so a reader has to check
    // ready before using the positions.
    off.off = true;
    off.step(1, {a}, c.heads, c.t0);
    EXPECT_TRUE(off.positions.empty());
    EXPECT_FALSE(off.ready);
}

TEST(ShadowSelection, StrengthRadiusAndFactors) {
    EXPECT_EQ(shadow_strength(0), 0.0f);
    EXPECT_EQ(shadow_strength(1), 0.85f);
    EXPECT_EQ(shadow_strength(3), 1.25f);
    EXPECT_EQ(shadow_strength(9), 1.0f);
    EXPECT_FALSE(shadow_radius(0.0f, 100.0).has_value());  // level 0: nothing
    EXPECT_FALSE(shadow_radius(1.0f, 2400.0).has_value());
    // The radius is 1.4 times the distance but at least 120: 1000 gives 1400, 100 gives 140, and
    // 10 would give 14 and is raised. At 2400 there is no shadow at all.
    EXPECT_DOUBLE_EQ(shadow_radius(1.0f, 1000.0).value(), 1400.0);
    EXPECT_DOUBLE_EQ(shadow_radius(1.0f, 100.0).value(), 140.0);
    EXPECT_DOUBLE_EQ(shadow_radius(1.0f, 10.0).value(), 120.0);
    // The height follows the second argument but never drops below 0.05, so a building just begun
    // still casts a little. With the flag false the argument is ignored and the height is full.
    EXPECT_FLOAT_EQ(building_height_factor(true, 0.01f), 0.05f);
    EXPECT_FLOAT_EQ(building_height_factor(true, 0.05f), 0.05f);
    EXPECT_FLOAT_EQ(building_height_factor(true, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(building_height_factor(false, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(hopper_blob(100.0).radius, 14.0f);
    EXPECT_FLOAT_EQ(hopper_blob(100.0).height, 60.0f);
    EXPECT_FLOAT_EQ(hopper_blob(0.0).radius, 6.0f);
    EXPECT_FLOAT_EQ(hopper_blob(0.0).height, 12.0f);
    EXPECT_NEAR(terrain_shadow_strength(1.0f, true, 0.53f), 0.31f, 1e-6f);
    // Zero strength or the switch being off each gives exactly 0, whatever the last argument is.
    EXPECT_EQ(terrain_shadow_strength(0.0f, true, 0.3f), 0.0f);
    EXPECT_EQ(terrain_shadow_strength(1.0f, false, 0.3f), 0.0f);
    // The limit across lies between 0.73 and 0.74 and holds for both signs. The last case is
    // centred, so only its depth of 1.01 puts it outside.
    EXPECT_TRUE(inside_near_window(0.73f, -0.73f, 0.0f));
    EXPECT_FALSE(inside_near_window(0.74f, 0.0f, 0.5f));
    EXPECT_FALSE(inside_near_window(0.0f, 0.0f, 1.01f));
}

}  // namespace

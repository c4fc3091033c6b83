/*
 * Exercises the orbit camera: its field of view, zoom limits, ground picking, panning, fling and
 * fixed pose. A pan runs in a set order: pan_begin grabs a ground point, pan_drag turns the focus
 * to hold that point under the pointer and records samples, and pan_end turns the recent samples
 * into a fling that update plays out. Time is passed in as made-up instants, so no result depends
 * on the real clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "core/env.h"
#include "camera/camera.h"

using namespace vesk;
using namespace std::chrono_literals;

namespace {

// Radians in one degree, as the camera stores its angles in radians: 26° is about 0.4538.
constexpr float CAMERA_DEG = 0.017453292f;

void expect_vec(const DVec3& got, const DVec3& want, double tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

Camera default_camera() {
    // Keeps a VESK_FOV set in the developer's own environment from changing the expected 50°. It
    // has to be in place before create, which reads the variable.
    env::Override fov("VESK_FOV", std::nullopt);
    return Camera::create();
}

}  // namespace

TEST(Camera, DefaultsLookDownFrom600MetresWith26DegreeView) {
    Camera cam = default_camera();
    expect_vec(cam.focus, {0.3299266, 0.2589424, 0.9077980}, 1e-7);
    EXPECT_DOUBLE_EQ(cam.distance, 600.0);
    EXPECT_DOUBLE_EQ(cam.target_distance, 600.0);
    EXPECT_FALSE(cam.is_pose());
    EXPECT_FALSE(cam.up.has_value());
    EXPECT_FALSE(cam.fling_axis.has_value());
    EXPECT_NEAR(cam.fov, 50.0f * CAMERA_DEG, 1e-6f);
    // fov holds the setting, while effective_fov is what applies at the present distance, so the
    // two differ close to the ground.
    EXPECT_NEAR(cam.effective_fov(), 26.0f * CAMERA_DEG, 1e-6f);
    // The eye sits straight above the focus: the focus projects to the screen centre.
    glm::vec4 clip = cam.view_proj(1.6f) * glm::vec4(glm::vec3(cam.focus * R - cam.eye()), 1.0f);
    // view_proj expects points relative to the eye. The subtraction is done in double before the
    // cast, because floats at planet-radius size are 0.25 m apart.
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-5f);
    float depth = clip.z / clip.w;
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, 1.0f);
}

TEST(Camera, FieldOfViewSettingFromEnvironment) {
    {
        env::Override fov("VESK_FOV", "70");
        Camera cam = Camera::create();
        EXPECT_NEAR(cam.fov, 70.0f * CAMERA_DEG, 1e-6f);
        // The view widens from 26° at 18 km to the setting at 50 km. At 34 km the blend is (34 −
        // 18) / 32 = 0.5, giving 26 + 44 · 0.5 = 48°.
        cam.distance = 50'000.0;
        EXPECT_NEAR(cam.effective_fov(), 70.0f * CAMERA_DEG, 1e-6f);
        cam.distance = 18'000.0;
        EXPECT_NEAR(cam.effective_fov(), 26.0f * CAMERA_DEG, 1e-6f);
        cam.distance = 34'000.0;  // half way: smoothstep gives exactly the middle
        EXPECT_NEAR(cam.effective_fov(), 48.0f * CAMERA_DEG, 1e-5f);
    }
    // Not a number, or outside (0°, 180°): the 50° default.
    for (const char* bad : {"wide", "0", "180", "-30", "NaN", "inf"}) {
        env::Override v("VESK_FOV", bad);
        EXPECT_NEAR(Camera::create().fov, 50.0f * CAMERA_DEG, 1e-6f) << bad;
    }
    // Just under the excluded 180°, so the value is taken as it is.
    env::Override narrow("VESK_FOV", "179.5");
    EXPECT_NEAR(Camera::create().fov, 179.5f * CAMERA_DEG, 1e-5f);
}

TEST(Camera, PanDebugLineForLongSteps) {
    Terrain flat = Terrain::flat_terrain();
    Camera cam = default_camera();
    cam.distance = cam.target_distance = 10'000'000.0;
    PanGrab pan;
    Instant t0{};
    cam.pan_begin(pan, 1.0f, -0.2f, 0.0f, flat, t0);
    ASSERT_TRUE(pan.grab.has_value());
    env::Override dbg("VESK_PANDBG", "");
    // The capture has to wrap the drag, which writes the line. pan_begin has already run by then,
    // before the variable was set.
    testing::internal::CaptureStderr();
    cam.pan_drag(pan, 1.0f, 0.2f, 0.0f, flat, t0 + 10ms);
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this is a prefix check. 508425 m is
    // the step limit of 0.15 rad times a planet radius of 3,389,500 m.
    EXPECT_EQ(err.rfind("PANDBG: шаг 508425 м; ndc цель (0.200,0.000); err старт Some((", 0), 0u) << err;
    EXPECT_NE(err.find(";                      grabbed·focus "), std::string::npos) << err;
    EXPECT_NE(err.find(" alt 10000000.0 fovy 50.0°\n"), std::string::npos) << err;
}

TEST(Camera, ZoomAndAltitudeClamps) {
    Camera cam = default_camera();
    // zoom multiplies the target: 600 · 1e9 is cut to 24,000 km, and the next call's 0.024 m is
    // raised to 15 m.
    cam.zoom(1e9);
    EXPECT_DOUBLE_EQ(cam.target_distance, 24'000'000.0);
    cam.zoom(1e-9);
    EXPECT_DOUBLE_EQ(cam.target_distance, 15.0);

    Camera eased = default_camera();
    // update closes the gap at a rate of 9 per second: 9 · 0.125 = 1.125, so the distance reaches
    // about 1,275 m. 0.125 is exact in binary, which allows the tight tolerance.
    eased.target_distance = 1'600.0;
    eased.update(0.125f);
    EXPECT_NEAR(eased.distance, 600.0 + 1'000.0 * (1.0 - std::exp(-1.125)), 1e-9);

    Camera alt = default_camera();
    // This limit is lower than zoom's 24,000 km. Distance and target are set together, so nothing
    // is left to ease.
    alt.set_altitude(30'000'000.0);
    EXPECT_DOUBLE_EQ(alt.distance, 8'000'000.0);
    EXPECT_DOUBLE_EQ(alt.target_distance, 8'000'000.0);
}

TEST(Camera, GroundUnderScreenCentreIsTheFocusAndOffGlobeIsNone) {
    Terrain flat = Terrain::flat_terrain();
    Camera cam = default_camera();
    auto hit = cam.ground_under(1.6f, 0.0f, 0.0f, flat);
    ASSERT_TRUE(hit.has_value());
    EXPECT_LT(ground_distance_m(*hit, cam.focus), 0.5);

    Camera high = default_camera();
    // From 24,000 km the globe reaches only about 7° from the centre, while half the 50° view is
    // 25°, so the corner ray misses it.
    high.distance = high.target_distance = 24'000'000.0;
    EXPECT_FALSE(high.ground_under(1.6f, 0.99f, 0.99f, flat).has_value());
    EXPECT_TRUE(high.ground_under(1.6f, 0.0f, 0.0f, flat).has_value());
}

TEST(Camera, GroundUnderFindsRaisedFlatGround) {
    Terrain raised = Terrain::flat_terrain();
    raised.flat_height = 250.0;
    Camera cam = default_camera();
    // The camera's own ground height has to match the terrain, as no update runs here to bring
    // them together.
    cam.ground = 250.0;
    auto hit = cam.ground_under(1.0f, 0.3f, -0.2f, raised);
    ASSERT_TRUE(hit.has_value());
    // The hit point projects back onto the pointer.
    glm::vec4 clip = cam.view_proj(1.0f) * glm::vec4(glm::vec3(*hit * (R + 250.0) - cam.eye()), 1.0f);
    EXPECT_NEAR(clip.x / clip.w, 0.3f, 1e-3f);
    EXPECT_NEAR(clip.y / clip.w, -0.2f, 1e-3f);
}

TEST(Camera, PanKeepsTheGrabbedPointUnderThePointerWithinTheStepLimit) {
    Terrain flat = Terrain::flat_terrain();
    Camera cam = default_camera();
    cam.distance = cam.target_distance = 20'000.0;
    PanGrab pan;
    Instant t0{};
    cam.pan_begin(pan, 1.5f, 0.0f, 0.0f, flat, t0);
    ASSERT_TRUE(pan.grab.has_value());
    ASSERT_TRUE(cam.up.has_value());
    EXPECT_EQ(pan.samples.size(), 1u);
    DVec3 before = cam.focus;
    cam.pan_drag(pan, 1.5f, 0.2f, 0.1f, flat, t0 + 10ms);
    // Asks where the grabbed point appears with the new focus; it should be at the pointer, (0.2,
    // 0.1).
    auto p = cam.project_for_focus(cam.focus, 1.5f, *pan.grab, flat);
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->first, 0.2f, 2e-3f);
    EXPECT_NEAR(p->second, 0.1f, 2e-3f);
    EXPECT_GT(ground_angle(before, cam.focus), 0.0);
    EXPECT_EQ(pan.samples.size(), 2u);

    // From far away a drag across the disc would move more than 0.15 rad: it is capped.
    Camera far = default_camera();
    far.distance = far.target_distance = 10'000'000.0;
    PanGrab pan2;
    far.pan_begin(pan2, 1.0f, -0.2f, 0.0f, flat, t0);
    ASSERT_TRUE(pan2.grab.has_value());
    DVec3 start = far.focus;
    // Uncapped, this drag would turn the globe by about 0.57 rad. The lower bound of 0.14 shows
    // that the step is shortened to the limit, not dropped.
    far.pan_drag(pan2, 1.0f, 0.2f, 0.0f, flat, t0 + 10ms);
    EXPECT_LE(ground_angle(start, far.focus), 0.15 + 1e-9);
    EXPECT_GT(ground_angle(start, far.focus), 0.14);
}

TEST(Camera, DragOutsideTheGlobeDiscIsIgnored) {
    Terrain flat = Terrain::flat_terrain();
    Camera cam = default_camera();
    cam.distance = cam.target_distance = 24'000'000.0;
    PanGrab pan;
    Instant t0{};
    cam.pan_begin(pan, 1.0f, 0.0f, 0.0f, flat, t0);
    ASSERT_TRUE(pan.grab.has_value());
    DVec3 before = cam.focus;
    cam.pan_drag(pan, 1.0f, 0.99f, 0.99f, flat, t0 + 10ms);
    EXPECT_EQ(cam.focus, before);
    // The ignored drag leaves no sample either, so it can't feed a later fling.
    EXPECT_EQ(pan.samples.size(), 1u);
}

TEST(Camera, FlingFromRecentSamplesIsCappedAndStaleSamplesGiveNone) {
    Camera cam = default_camera();
    DVec3 a{0.0, 0.0, 1.0};
    // b is a turned by 0.6 rad about +y, so 50 ms between them means 12 rad/s.
    DVec3 b{std::sin(0.6), 0.0, std::cos(0.6)};
    Instant t0{};
    {
        PanGrab pan;
        pan.samples = {{t0, a}, {t0 + 50ms, b}};
        cam.pan_end(pan, t0 + 60ms);
        ASSERT_TRUE(cam.fling_axis.has_value());
        EXPECT_DOUBLE_EQ(cam.fling_speed, 8.0);  // 12 rad/s measured
        expect_vec(*cam.fling_axis, {0.0, 1.0, 0.0}, 1e-12);
        EXPECT_TRUE(pan.samples.empty());
    }
    {
        PanGrab pan;
        pan.samples = {{t0, a}, {t0 + 50ms, b}};
        cam.pan_end(pan, t0 + 250ms);  // last sample 0.2 s old
        EXPECT_FALSE(cam.fling_axis.has_value());
        EXPECT_EQ(cam.fling_speed, 0.0);
    }
    {
        // Only samples within 80 ms of the last count: 0.1 rad over 40 ms.
        PanGrab pan;
        DVec3 c{std::sin(0.7), 0.0, std::cos(0.7)};
        pan.samples = {{t0, a}, {t0 + 100ms, b}, {t0 + 140ms, c}};
        // The first sample is 140 ms before the last and is skipped, which leaves 0.1 / 0.04 = 2.5
        // rad/s. Counting it would give 0.7 / 0.14 = 5.
        cam.pan_end(pan, t0 + 140ms);
        EXPECT_NEAR(cam.fling_speed, 2.5, 1e-9);
    }
}

TEST(Camera, FlingNearTheGroundFollowsInertiaSetting) {
    DVec3 axis{0.0, 1.0, 0.0};
    Camera low = default_camera();
    low.distance = low.target_distance = 200.0;
    low.fling_axis = axis;
    low.fling_speed = 1.0;
    DVec3 before = low.focus;
    low.update(0.1f);
    // At 200 m the fling doesn't move the focus, but its speed still decays, halving every 0.4 s:
    // 0.1 s gives 2^(−0.25), about 0.84.
    EXPECT_EQ(low.focus, before);
    EXPECT_NEAR(low.fling_speed, std::exp2(-0.25), 1e-6);

    Camera mid = default_camera();
    mid.distance = mid.target_distance = 2'650.0;
    mid.fling_axis = axis;
    mid.fling_speed = 1.0;
    mid.focus = {0.0, 0.0, 1.0};  // perpendicular to the axis: the angle moved is the turn
    before = mid.focus;
    mid.update(0.015625f);
    // At 2,650 m half of the fling applies: 1 rad/s · 0.015625 s · 0.5 = 0.0078125. The turn uses
    // the speed from before this step's decay.
    EXPECT_NEAR(ground_angle(before, mid.focus), 0.0078125, 1e-9);

    Camera stopping = default_camera();
    stopping.fling_axis = axis;
    // So slow a fling is ended outright: the axis is removed and the speed set to 0 together.
    stopping.fling_speed = 1e-12;
    stopping.update(0.01f);
    EXPECT_FALSE(stopping.fling_axis.has_value());
    EXPECT_EQ(stopping.fling_speed, 0.0);
}

TEST(Camera, SetFocusTurnsStoredUp) {
    Camera cam = default_camera();
    cam.focus = {0.0, 0.0, 1.0};
    cam.up = DVec3{0.0, 1.0, 0.0};
    cam.set_focus({1.0, 0.0, 0.0});
    expect_vec(*cam.up, {0.0, 1.0, 0.0}, 1e-12);  // rotation about +y leaves +y
    // up gets the same rotation as the focus. Going from +x to +y is a quarter turn about +z,
    // which carries up from +y to −x.
    cam.set_focus({0.0, 1.0, 0.0});
    expect_vec(cam.focus, {0.0, 1.0, 0.0}, 1e-12);
    expect_vec(*cam.up, {-1.0, 0.0, 0.0}, 1e-12);

    Camera opp = default_camera();
    opp.focus = {0.0, 0.0, 1.0};
    opp.up = DVec3{0.0, 1.0, 0.0};
    // Opposite directions have a zero cross product, so they don't fix a rotation axis and one has
    // to be chosen for them.
    opp.set_focus({0.0, 0.0, -1.0});
    EXPECT_NEAR(glm::length(*opp.up), 1.0, 1e-12);
    // Half a turn about east (1,0,0)... of the old focus: up flips.
    expect_vec(*opp.up, {0.0, -1.0, 0.0}, 1e-12);
}

TEST(Camera, PoseModeLooksAtItsTarget) {
    Camera cam = default_camera();
    DVec3 eye = DVec3(0.0, 0.0, 1.0) * (R + 2.0);
    // The target is 100 m along +y from an eye 2 m above the surface; the middle term adds
    // nothing.
    DVec3 target = eye + DVec3(0.0, 0.0, 1.0) * 0.0 + DVec3(0.0, 1.0, 0.0) * 100.0;
    cam.mode = PoseMode{eye, target, {0.0, 0.0, 1.0}, 1.2f};
    EXPECT_EQ(cam.eye(), eye);
    glm::vec4 clip = cam.view_proj(1.0f) * glm::vec4(glm::vec3(target - eye), 1.0f);
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-5f);
}

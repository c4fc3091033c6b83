// Which shadow layers a frame uses, their window sides, and the far layer's redraw cache.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/mat4x4.hpp>

#include "core/env.h"
#include "shadow_map/cascades.h"

namespace vesk::shadow_map {
namespace {

// The vector has to be unit length, because sun_at uses it as one axis of a unit sun direction.
const DVec3 CASCADES_FOCUS = glm::normalize(Camera{}.focus);
// Perpendicular to the focus and of unit length, so sun_at(h) has length sqrt(h² + (1 - h²)) = 1
// and its dot product with the focus is h. The cross product needs a focus that is not parallel to
// the y axis.
const DVec3 TANGENT = glm::normalize(glm::cross(CASCADES_FOCUS, DVec3{0.0, 1.0, 0.0}));

// Both distances get the same value, so the result cannot depend on which of the two is read.
Camera cascades_camera_at(double distance, const DVec3& focus = CASCADES_FOCUS) {
    Camera cam;
    cam.focus = focus;
    cam.distance = cam.target_distance = distance;
    return cam;
}

// A sun whose elevation sine at the focus is `height`.
glm::vec3 sun_at(double height) { return glm::vec3(height * CASCADES_FOCUS + std::sqrt(1.0 - height * height) * TANGENT); }

CascadeInput full_input(double height) { return {.sun_dir = sun_at(height), .full = true}; }

TEST(Cascades, LayersSwitchOnTheSunHeightAndDistance) {
    struct Case {
        double height, distance;
        bool near, far;
    };
    // The rows sit on both sides of each limit. The near layer is off at height 0.159 and on at
    // 0.1601, on at 899 m and off at 900 m. The far layer is on at 59 km and off at 60 km, off at
    // height 0.02 and on at 0.0201, and off again under a sun as high as 0.63, where the near
    // layer works alone.
    const Case cases[] = {
        {0.159, 500, false, true}, {0.1601, 899, true, true}, {0.1601, 900, false, true},
        {0.63, 100, true, false},  {0.3, 59'000, false, true}, {0.3, 60'000, false, false},
        {0.02, 100, false, false}, {0.0201, 100, false, true},
    };
    for (const Case& c : cases) {
        Cascades cs;
        bool near = update_cascades(cs, cascades_camera_at(c.distance), full_input(c.height));
        EXPECT_EQ(near, c.near) << c.height << " " << c.distance;
        EXPECT_EQ(cs.near_active, c.near) << c.height << " " << c.distance;
        EXPECT_EQ(cs.far_active, c.far) << c.height << " " << c.distance;
        // The sun direction is stored in floats, so the height comes back only to about single
        // precision.
        EXPECT_NEAR(cs.sun_height, c.height, 1e-6);
    }
    // Without full, both layers stay off, although this sun height and distance are within the
    // limits of both.
    Cascades off;
    CascadeInput none = full_input(0.3);
    none.full = false;
    EXPECT_FALSE(update_cascades(off, cascades_camera_at(100), none));
    EXPECT_FALSE(off.far_active);
    EXPECT_TRUE(off.far_redraw);  // untouched while both layers are off
}

TEST(Cascades, NearSideFollowsTheOrbitDistance) {
    // The side does not grow in proportion to the distance: going from 10 to 100 m takes it from
    // 70 to 240 m, while going on to 500 m adds only 20 m.
    for (auto [d, side] : {std::pair{10.0, 70.0f}, std::pair{100.0, 240.0f}, std::pair{500.0, 260.0f}}) {
        Cascades cs;
        update_cascades(cs, cascades_camera_at(d), full_input(0.7));
        EXPECT_FLOAT_EQ(cs.near_extent_m, side) << d;
    }
}

TEST(Cascades, NearMatrixPutsTheFocusAtTheCentreAndHalfDepth) {
    Cascades cs;
    Camera cam = cascades_camera_at(300);
    update_cascades(cs, cam, full_input(0.5));
    glm::vec3 rel(-300.0 * CASCADES_FOCUS);  // the focus point seen from the eye
    glm::vec4 clip = cs.near_view_proj * glm::vec4(rel, 1.0f);
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-4f);
    // The virtual eye lies 900 m toward the sun and the depth range is 1800 m, the inverse of
    // near_shading's depth_scale, so the focus falls at 900 / 1800 = 0.5.
    EXPECT_NEAR(clip.z / clip.w, 0.5f, 1e-4f);
    // 900 m toward the sun is the virtual eye: depth 0; half the window sideways reaches x = ±1.
    glm::vec3 toward_sun = rel + 900.0f * glm::normalize(sun_at(0.5));
    EXPECT_NEAR((cs.near_view_proj * glm::vec4(toward_sun, 1.0f)).z, 0.0f, 1e-4f);
}

TEST(Cascades, FarSideFromDistanceCapAndSwitch) {
    // At 50 m the side is 300 m, far below the 4000 m diameter of the cap. At 20 km a cap of
    // radius 3000 holds it to its diameter, 6000 m; with has_cap false the radius of 0 is ignored
    // and the side is 12 km.
    EXPECT_FLOAT_EQ(far_side_m(50, true, 2000), 300.0f);
    EXPECT_FLOAT_EQ(far_side_m(20'000, true, 3000), 6000.0f);
    EXPECT_FLOAT_EQ(far_side_m(20'000, false, 0), 12'000.0f);

    Cascades cs;
    CascadeInput in = full_input(0.3);
    in.has_cap = true;
    in.cap_radius_m = 3000;
    update_cascades(cs, cascades_camera_at(20'000), in);
    EXPECT_FLOAT_EQ(cs.far_extent_m, 6000.0f);
    {
        // A valid switch value replaces the computed side and is not held to the cap's 6000 m.
        // Spaces around the number are accepted.
        env::Override far("VESK_SHADOWFAR", " 50000 ");
        update_cascades(cs, cascades_camera_at(20'000), in);
        EXPECT_FLOAT_EQ(cs.far_extent_m, 50'000.0f);
    }
    // A rejected value falls back to the computed side. The same cs goes from 50 km back to 6 km,
    // so the switch is read on each update and not kept from an earlier one.
    for (const char* text : {"1", "abc", "nan", ""}) {
        env::Override far("VESK_SHADOWFAR", text);
        update_cascades(cs, cascades_camera_at(20'000), in);
        EXPECT_FLOAT_EQ(cs.far_extent_m, 6000.0f) << text;
    }
    EXPECT_EQ(parse_far_side(" 50000 "), 50'000.0f);
    EXPECT_EQ(parse_far_side("1.5"), 1.5f);
    // The lower limit is exclusive: 1 is refused while 1.5 passes.
    EXPECT_FALSE(parse_far_side("1"));
}

TEST(Cascades, StillCameraRedrawsTheFarLayerEveryThirtyFirstFrame) {
    Cascades cs;
    Camera cam = cascades_camera_at(2000);
    std::vector<int> redraws;
    for (int frame = 0; frame < 70; ++frame) {
        update_cascades(cs, cam, full_input(0.3));
        // far_redraw holds for one update only, so it has to be sampled in each frame.
        if (cs.far_redraw) redraws.push_back(frame);
        if (frame == 5) {
            // The age is 0 in the frame that redraws and grows by one per update. It reaches 30 in
            // frame 30, and frame 31 redraws and starts again.
            EXPECT_EQ(cs.far_age_frames, 5u);
        }
    }
    EXPECT_EQ(redraws, (std::vector<int>{0, 31, 62}));
}

TEST(Cascades, FocusMoveRedrawsAboveSixPercentOfTheWindow) {
    for (auto [share, redraw] : {std::pair{0.05, false}, std::pair{0.07, true}}) {
        Cascades cs;
        update_cascades(cs, cascades_camera_at(20'000), full_input(0.3));  // window 12 km
        // A fresh Cascades is always due, and this first redraw sets the focus that the next
        // update is compared with.
        ASSERT_TRUE(cs.far_redraw);
        // The move is 600 m for 0.05 and 840 m for 0.07, either side of 6 % of 12 km, which is 720
        // m. Turning about TANGENT leaves the sun's height practically unchanged, so the move
        // alone decides the redraw.
        DVec3 moved = camera::rotate_about(CASCADES_FOCUS, TANGENT, share * 12'000.0 / R);
        update_cascades(cs, cascades_camera_at(20'000, moved), full_input(0.3));
        EXPECT_EQ(cs.far_redraw, redraw) << share;
    }
}

TEST(Cascades, NearOnlyFarMatrixFollowsTheCachedOne) {
    Cascades cs;
    update_cascades(cs, cascades_camera_at(500), full_input(0.3));  // both on: the far layer is cached
    const glm::mat4 cached = cs.far_cached_view_proj;
    const DVec3 cached_eye = cs.far_cached_eye;
    Camera moved = cascades_camera_at(500, camera::rotate_about(CASCADES_FOCUS, TANGENT, 40.0 / R));
    // Height 0.7 switches the far layer off and leaves the near one on. The cached matrix must
    // then stay as it was, while far_view_proj is still brought up to date for the moved eye.
    update_cascades(cs, moved, full_input(0.7));
    EXPECT_TRUE(cs.near_active);
    EXPECT_FALSE(cs.far_active);
    EXPECT_FALSE(cs.far_redraw);
    // Positions are relative to the eye of their own frame, so adding this shift turns one from
    // the new frame into one from the redraw frame. The eyes are subtracted in doubles before
    // narrowing, which keeps the small difference exact enough.
    glm::vec3 shift(moved.eye() - cached_eye);
    // A point of this frame lands where the same ground point landed at the redraw.
    glm::vec3 p(1.0f, 2.0f, 3.0f);
    glm::vec4 now = cs.far_view_proj * glm::vec4(p, 1.0f);
    glm::vec4 then = cached * glm::vec4(p + shift, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(now[i], then[i], 1e-5f) << i;
    EXPECT_EQ(cs.far_cached_view_proj, cached);
}

}  // namespace
}  // namespace vesk::shadow_map

#include "shadow_map/globe_shadow.h"

namespace vesk::shadow_map {
namespace {

TEST(GlobeShading, NearLayerStrengthAndMask) {
    Cascades c;
    c.near_active = true;
    LayerShading n = near_shading(c, false);
    EXPECT_EQ(n.strength, 0.85f);
    // One texel of the 2048-texel layer, as a share of its width.
    EXPECT_EQ(n.step, 1.0f / 2048.0f);
    EXPECT_FLOAT_EQ(n.depth_scale, 1.0f / 1800.0f);
    EXPECT_EQ(n.extra, 0.03f);
    // The sign carries the mask flag, and the magnitude stays 0.85.
    EXPECT_EQ(near_shading(c, true).strength, -0.85f);
    c.near_active = false;
    EXPECT_EQ(near_shading(c, false).strength, 0.0f);
    // The mask reads the layer even when it is off, so the strength must not drop to 0 here.
    EXPECT_EQ(near_shading(c, true).strength, -0.85f);
}

TEST(GlobeShading, FarLayerFadesAsTheSunClimbs) {
    Cascades c;
    c.far_active = true;
    c.far_extent_m = 6000.0f;
    c.sun_height = 0.3;
    LayerShading f = far_shading(c, true);
    EXPECT_FLOAT_EQ(f.strength, 0.62f);
    EXPECT_EQ(f.step, 0.0f);
    EXPECT_FLOAT_EQ(f.depth_scale, 1.0f / 240'000.0f);
    // Metres per texel of the far window: 6000 / 2048 is about 2.93.
    EXPECT_FLOAT_EQ(f.extra, 6000.0f / 2048.0f);
    c.sun_height = 0.53;
    // At height 0.53 half of the full 0.62 is left, about 0.31.
    EXPECT_NEAR(far_shading(c, true).strength, 0.62f * 0.5f, 1e-6f);
    // A false second argument gives strength 0 even while the layer is active.
    EXPECT_EQ(far_shading(c, false).strength, 0.0f);
    c.far_active = false;
    c.sun_height = 0.3;
    EXPECT_EQ(far_shading(c, true).strength, 0.0f);
}

}  // namespace
}  // namespace vesk::shadow_map

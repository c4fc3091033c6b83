// The globe's uniform block: layout, detail closeness, metres per pixel, anchors, and the
// shadow setters that rewrite it.

#include <gtest/gtest.h>

#include <cstddef>

#include <glm/mat4x4.hpp>

#include "globe/globals.h"

namespace vesk::globe {
namespace {

// Checks the CPU side of the globe's uniform data against fixed numbers, without a device. The
// eye, the cap origin and the flags go into a GlobalsInput, and make_globals combines them with
// the stored shadow fields into one block. GlobalsKeeper holds those fields and the last block
// written, so a shadow setter can hand back a whole new block without being given the rest of the
// input.
TEST(Globals, LayoutMatchesTheShader) {
    // A matrix takes 64 bytes and a vec4 takes 16, so the tail adds up as 256 + 64 = 320, 336 + 64
    // = 400 and 400 + 16 = 416.
    EXPECT_EQ(sizeof(Globals), 416u);
    EXPECT_EQ(offsetof(Globals, win), 160u);
    EXPECT_EQ(offsetof(Globals, win_p), 176u);
    EXPECT_EQ(offsetof(Globals, sun_view_proj), 256u);
    EXPECT_EQ(offsetof(Globals, shadow_p), 320u);
    EXPECT_EQ(offsetof(Globals, terrain_view_proj), 336u);
    EXPECT_EQ(offsetof(Globals, terrain_p), 400u);
    Globals start;
    EXPECT_EQ(start.win, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(start.win_p.x, 0.0f);
    EXPECT_EQ(start.shadow_p, glm::vec4(0, 1.0f / 2048.0f, 0, 0));
}

TEST(Globals, ClosenessFadesWithDistance) {
    EXPECT_EQ(closeness(150, true), 1.0f);
    EXPECT_EQ(closeness(20, true), 1.0f);
    // 4,075 m is the midpoint of 150 m and 8,000 m, so the fade is half done there.
    EXPECT_NEAR(closeness(4075, true), 0.5f, 1e-6f);
    EXPECT_EQ(closeness(8000, true), 0.0f);
    EXPECT_EQ(closeness(9000, true), 0.0f);
    EXPECT_GT(closeness(8000, false), 0.99f);
    EXPECT_EQ(closeness(1'200'000, false), 0.0f);
}

TEST(Globals, MetresPerPixelHasAFloor) {
    Camera cam;
    cam.distance = 15;
    // At 15 m the formula used below for 600 m gives about 0.007, so the floor of 0.03 decides.
    EXPECT_GE(metres_per_pixel(cam), 0.03f);
    cam.distance = 0.001;
    EXPECT_EQ(metres_per_pixel(cam), 0.03f);
    cam.distance = 600;
    EXPECT_NEAR(metres_per_pixel(cam), 2.0 * 600 * std::tan(0.45378559827804565 / 2) / 1000, 1e-5);
}

TEST(Globals, AnchorsAreTheEyeModuloTheirPeriods) {
    GlobalsInput in;
    in.eye = {-1'000'000.25, 2'000'000.5, 2'500'000.75};
    in.cap_origin = in.eye + DVec3{10, -20, 30};
    in.sun_dir = {0, 1, 0};
    in.closeness = 0.5f;
    in.metres_per_pixel = 0.4f;
    in.no_bake = true;
    in.only_bump = true;
    Globals g = make_globals(in, ShadowFields{});
    EXPECT_EQ(g.sun_dir, glm::vec4(0, 1, 0, float(positive_mod(-1'000'000.25, 393'216.0))));
    EXPECT_FLOAT_EQ(g.sun_dir.w, 179'647.75f);  // −1,000,000.25 + 3 × 393,216
    EXPECT_EQ(g.params, glm::vec4(0.5f, 0.4f, 1.0f, 0.0f));
    EXPECT_EQ(g.focus_rel, glm::vec4(10, -20, 30, float(positive_mod(2'000'000.5, 393'216.0))));
    EXPECT_FLOAT_EQ(g.nbake_a.x, 1.75f);  // −1,000,000.25 mod 6
    EXPECT_EQ(g.nbake_a.w, 6.0f);
    EXPECT_EQ(g.nbake_b.w, 96.0f);
    EXPECT_EQ(g.east.w, 1536.0f);
    EXPECT_EQ(g.north.z, 393'216.0f);
    EXPECT_EQ(g.win_p.w, 1.0f);
    // s is about -74,999.97; adding 391 periods of 192 gives about 72.03, where a remainder that
    // kept the sign would be negative.
    double s = in.eye.x + 0.37 * in.eye.z;
    EXPECT_FLOAT_EQ(g.emod_patch.x, float(positive_mod(s, 192.0)));
    EXPECT_GE(g.emod_patch.x, 0.0f);
}

TEST(Globals, ShadowSettersStoreBeforeTheFirstUpdateAndClampStrengths) {
    GlobalsKeeper keeper;
    glm::mat4 near(2.0f), far(3.0f);
    // With no block written yet there is nothing to return, but the values are kept: -1.5 is
    // clamped to -1 here, while the terrain layer's -0.2 goes to 0.
    EXPECT_FALSE(keeper.set_object_shadow(near, -1.5f, 1.0f / 2048, 1.0f / 1800, 0.03f));
    EXPECT_FALSE(keeper.set_terrain_shadow(far, -0.2f, 0.0f, 1.0f / 240'000, 12000.0f / 2048));
    EXPECT_EQ(keeper.shadow.shadow_p.x, -1.0f);
    EXPECT_EQ(keeper.shadow.terrain_p.x, 0.0f);
    keeper.written = make_globals(GlobalsInput{}, keeper.shadow);  // what the first update writes
    EXPECT_EQ(keeper.written->sun_view_proj, near);
    auto block = keeper.set_terrain_shadow(far, 1.7f, 0.0f, 1.0f / 240'000, 1.0f);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->terrain_p.x, 1.0f);
    EXPECT_EQ(block->terrain_view_proj, far);
    auto again = keeper.set_object_shadow(near, 0.85f, 1.0f / 2048, 1.0f / 1800, 0.03f);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->shadow_p, glm::vec4(0.85f, 1.0f / 2048, 1.0f / 1800, 0.03f));
    EXPECT_EQ(again->terrain_p.x, 1.0f);  // the other layer's values stay
}

}  // namespace
}  // namespace vesk::globe

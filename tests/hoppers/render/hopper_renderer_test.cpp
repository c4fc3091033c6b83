// The hopper on the GPU: the legs fold toward the hull as the extension falls, the crash pit
// shows under a wreck only, and a snapshot without ships leaves everything as it was.

#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "core/env.h"
#include "gpu/render_target.h"
#include "hoppers/render/hopper_renderer.h"

namespace vesk::hoppers {
namespace {

using namespace gpu;
using gpu::test::Rgba;
using gpu::test::srgb;

const Terrain HOPPER_RENDERER_FLAT = Terrain::flat_terrain();
const DVec3 HOPPER_RENDERER_BASE{0.0, R, 0.0};  // the eye sits at the ship's foot plane: ipos = 0

SnapshotHopper parked(float legs) {
    SnapshotHopper h;
    h.normal = {0.0, 1.0, 0.0};
    h.nose = {0.0, 1.0, 0.0};
    h.heading = {0.0, 0.0, 1.0};
    h.legs = legs;
    return h;
}

// Orthographic views of ±half metres; from below world x runs right and z up the image,
// from above x runs left.
glm::mat4 view_from(float y, float half, float near = 0.1f) {
    return glm::orthoRH_ZO(-half, half, -half, half, near, 50.0f) *
           glm::lookAt(glm::vec3(0.0f, y, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
}

struct HopperDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    HopperRenderer renderer;
    gpu::test::SmallTarget target;

    void SetUp() override {
        auto made = HopperRenderer::create(device, {.color_format = gpu::test::SmallTarget::FORMAT});
        ASSERT_TRUE(made) << made.error().to_string();
        renderer = *made;
    }
    void TearDown() override { renderer.release(device); }

    Image draw(const glm::mat4& view_proj, const glm::vec3& sun, const SnapshotHopper& h) {
        const std::vector<SnapshotHopper> ships = {h};
        auto wrote = renderer.write_frame(queue, view_proj, HOPPER_RENDERER_BASE, sun, ships, HOPPER_RENDERER_FLAT, false, 0);
        EXPECT_TRUE(wrote) << (wrote ? "" : wrote.error().to_string());
        return target.render([&](RenderPass& pass) { renderer.draw(pass); });
    }
};

TEST_F(HopperDraw, LegsFoldHalfwayTowardTheHull) {
    // From below, lit from below: pixel (44, 19) looks at the (+, +) lower leg's bottom face
    // (x = z = 1.5625) when the leg is out; at extension 0.5 it lies inside the hull's outline.
    const glm::mat4 below = view_from(-10.0f, 4.0f);
    const glm::vec3 sun{0.0f, -1.0f, 0.0f};
    const Rgba lower_leg = srgb(0.55, 0.58, 0.62);  // diffuse 1: 0.28 + 0.72
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(below, sun, parked(1.0f)), 44, 19), lower_leg));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(below, sun, parked(0.5f)), 44, 19), srgb(0, 0, 0)));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(below, sun, parked(0.0f)), 44, 19), srgb(0, 0, 0)));
    // Halfway the leg's bottom face lies at y = 1.3 over (0.775, 0.775), inside the hull: cut
    // the ship below y = 1.28 and pixel (38, 25) (x = z = 0.8125) sees it; with the leg out the
    // same pixel sees the underside-lit lower hull's top cap (0.28 of the hull colour).
    const glm::mat4 cut = view_from(-10.0f, 4.0f, 11.28f);
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(cut, sun, parked(0.5f)), 38, 25), lower_leg));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(cut, sun, parked(1.0f)), 38, 25),
                                srgb(0.28 * 0.74, 0.28 * 0.76, 0.28 * 0.80)));
}

TEST_F(HopperDraw, OnlyAWreckShowsItsCrashPit) {
    // From above, lit from above: pixel (16, 32) sees the ground 3.9 m from the ship's axis.
    const glm::mat4 above = view_from(10.0f, 8.0f);
    const glm::vec3 sun{0.0f, 1.0f, 0.0f};
    SnapshotHopper wreck = parked(1.0f);
    wreck.state = HopperState::Crashed;
    wreck.wreck_time_s = 30.0;
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(above, sun, wreck), 16, 32), srgb(0.17, 0.12, 0.10)));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(above, sun, parked(1.0f)), 16, 32), srgb(0, 0, 0)));
}

TEST_F(HopperDraw, NoShipsMeansNoUniformWriteAndNoDraw) {
    renderer.count = 3;
    ASSERT_TRUE(renderer.write_frame(queue, glm::mat4(1.0f), HOPPER_RENDERER_BASE, {0, 1, 0}, {}, HOPPER_RENDERER_FLAT, false, 0));
    EXPECT_EQ(renderer.count, 0u);
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(target.render([&](RenderPass& p) { renderer.draw(p); }), 32, 32),
                                srgb(0, 0, 0)));
}

TEST_F(HopperDraw, DebugSwitchReportsTheSnapshotWhenTheCockpitHidesEverything) {
    env::Override on("VESK_HOPDBG", "");
    const std::vector<SnapshotHopper> ships = {parked(1.0f), parked(0.5f)};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(renderer.write_frame(queue, glm::mat4(1.0f), HOPPER_RENDERER_BASE, {0, 1, 0}, ships, HOPPER_RENDERER_FLAT, true, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "HOPDBG: count=0 (snap.hoppers=2)\n");
    EXPECT_EQ(renderer.count, 0u);
}

}  // namespace
}  // namespace vesk::hoppers

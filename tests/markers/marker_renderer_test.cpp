// The marker pipeline on the GPU: it builds, grows "markers-v" by replacement when a frame needs
// more vertices, makes no object on ordinary frames and draws nothing without markers.

#include <gtest/gtest.h>

#include "gpu/render_target.h"
#include "markers/marker_renderer.h"

namespace vesk::markers {
namespace {

struct MarkerDraw : ::testing::Test {
    gpu::Device& device = gpu::test::headless().device;
    gpu::Queue& queue = gpu::test::headless().queue;
    MarkerRenderer renderer;
    gpu::test::SmallTarget target;

    void SetUp() override {
        auto made = MarkerRenderer::create(device, {.color_format = gpu::test::SmallTarget::FORMAT});
        ASSERT_TRUE(made) << made.error().to_string();
        renderer = std::move(*made);
    }
    void TearDown() override { renderer.release(device); }
};

TEST_F(MarkerDraw, GrowsByReplacementAndOnlyThen) {
    EXPECT_EQ(renderer.capacity, MARKER_START_CAPACITY);
    renderer.scene.vertices.assign(1000, MarkerVertex{});
    const uint64_t made = device.objects_made();
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(renderer.upload(device, queue));
    EXPECT_EQ(device.objects_made(), made);
    EXPECT_EQ(renderer.count, 1000u);

    const size_t live = device.live_objects();
    renderer.scene.vertices.assign(70000, MarkerVertex{});
    ASSERT_TRUE(renderer.upload(device, queue));
    EXPECT_EQ(renderer.capacity, 131072u);
    EXPECT_EQ(renderer.count, 70000u);
    EXPECT_EQ(device.live_objects(), live);  // the old buffer went with the new one's arrival
}

TEST_F(MarkerDraw, NothingToDrawRecordsNothing) {
    Camera camera;
    camera.distance = 500.0;
    const Terrain flat = Terrain::flat_terrain();
    ASSERT_TRUE(renderer.update(device, queue, camera, 1.0f, 64.0f, 64.0f, flat, {}));
    EXPECT_EQ(renderer.count, 0u);
    const auto img = target.render([&](gpu::RenderPass& pass) { renderer.draw(pass); });
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 32, 32), {0, 0, 0, 255}));

    // A beacon at the focus, straight below the eye: its dot covers the centre.
    renderer.scene.orders.push_back({camera.focus, {}});
    ASSERT_TRUE(renderer.update(device, queue, camera, 1.0f, 64.0f, 64.0f, flat, {}));
    EXPECT_EQ(renderer.count, 480u);
    const auto lit = target.render([&](gpu::RenderPass& pass) { renderer.draw(pass); });
    const gpu::test::Rgba c = gpu::test::pixel(lit, 32, 32);
    // The dot (0.6, 1.0, 0.8) at alpha 0.95 over black.
    EXPECT_TRUE(gpu::test::near(c, gpu::test::srgb(0.6 * 0.95, 1.0 * 0.95, 0.8 * 0.95, 1.0)))
        << c[0] << " " << c[1] << " " << c[2];
}

}  // namespace
}  // namespace vesk::markers

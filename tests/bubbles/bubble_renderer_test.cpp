// The status-window pipeline on the GPU: the atlas uploads, a window close below the eye is
// drawn, hiding drops the count at once, and frames make no GPU object.

#include <gtest/gtest.h>

#include "bubbles/bubble_renderer.h"
#include "core/env.h"
#include "gpu/render_target.h"

namespace vesk::bubbles {
namespace {

TEST(BubbleDraw, WindowIsDrawnAndHidingEmptiesIt) {
    env::Override shown("VESK_NOBUBBLES", "0");
    gpu::Device& device = gpu::test::headless().device;
    gpu::Queue& queue = gpu::test::headless().queue;
    auto made = BubbleRenderer::create(device, queue, {.color_format = gpu::test::SmallTarget::FORMAT});
    ASSERT_TRUE(made) << made.error().to_string();
    BubbleRenderer r = std::move(*made);
    EXPECT_FALSE(r.scene.hidden);
    EXPECT_EQ(r.scene.text_widths[8], 29.0f);
    gpu::test::SmallTarget target;

    // The camera 20 m above a digging unit at its focus.
    Camera camera;
    camera.distance = 20.0;
    const std::vector<uint8_t> status{8}, life{0}, faction{0};
    const std::vector<double> ground{0.0};
    const std::vector<DVec3> positions{camera.focus};
    const BubbleInput in{status, life, faction, ground, positions, {}, 0.0, 0.5f};
    ASSERT_TRUE(r.update(queue, camera, 1.0f, 0.0f, in));
    ASSERT_EQ(r.count, 1u);
    const uint64_t objects = device.objects_made();
    ASSERT_TRUE(r.update(queue, camera, 1.0f, 0.0f, in));
    EXPECT_EQ(device.objects_made(), objects);
    const auto img = target.render([&](gpu::RenderPass& pass) { r.draw(pass); });
    int lit = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) lit += !gpu::test::near(gpu::test::pixel(img, x, y), {0, 0, 0, 255});
    EXPECT_GT(lit, 20);

    r.set_hidden(true);
    EXPECT_EQ(r.count, 0u);
    ASSERT_TRUE(r.update(queue, camera, 1.0f, 0.0f, in));
    EXPECT_EQ(r.count, 0u);
    r.release(device);
}

}  // namespace
}  // namespace vesk::bubbles

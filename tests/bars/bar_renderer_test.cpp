// The bar pipeline on the GPU, compared with the fragment formula evaluated on the CPU: an
// unfilled pixel shows the dark backing at alpha 0.82, premultiplied over black.

#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>

#include "bars/bar_renderer.h"
#include "gpu/render_target.h"

namespace vesk::bars {
namespace {

TEST(BarDraw, UnfilledPixelIsTheBacking) {
    gpu::Device& device = gpu::test::headless().device;
    gpu::Queue& queue = gpu::test::headless().queue;
    auto made = BarRenderer::create(device, {.color_format = gpu::test::SmallTarget::FORMAT});
    ASSERT_TRUE(made) << made.error().to_string();
    BarRenderer r = std::move(*made);
    gpu::test::SmallTarget target;

    // NDC as world space: a bar 1.6 wide (0.256 high) at the centre, a fifth filled.
    ASSERT_TRUE(r.write_block(queue, {glm::mat4(1.0f), {1, 0, 0, 0}, {0, 1, 0, 0}, {0.7f, 0, 0, 0}}));
    r.instances = {{{0.0f, 0.0f, 0.5f}, {0.2f, 1.0f, 1.6f, 0.0f}}};
    ASSERT_TRUE(r.upload(queue));
    const auto img = target.render([&](gpu::RenderPass& pass) { r.draw(pass); });

    // Pixel (42, 32): uv ≈ (0.705, 0.44), inside the frame, beyond the fill and its spark.
    const double a = 0.82;
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 42, 32), gpu::test::srgb(0.02 * a, 0.03 * a, 0.05 * a, 1.0)));
    // Outside the bar nothing is drawn.
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 32, 5), {0, 0, 0, 255}));

    r.set_hidden(true);
    const auto hidden = target.render([&](gpu::RenderPass& pass) { r.draw(pass); });
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(hidden, 42, 32), {0, 0, 0, 255}));
    r.release(device);
}

}  // namespace
}  // namespace vesk::bars

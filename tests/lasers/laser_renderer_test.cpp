// The beam pipeline on the GPU, compared with the fragment formula evaluated on the CPU at the
// core of a beam; an update without pairs draws nothing and makes no GPU object.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>

#include <glm/mat4x4.hpp>

#include "gpu/render_target.h"
#include "lasers/laser_renderer.h"

namespace vesk::lasers {
namespace {

// Draws one hand-made beam quad into a small target and compares three pixels with the same colour
// formula computed in doubles by beam_fragment. The vertex buffer, uniform block and index count
// are filled directly, bypassing update, so the geometry is known exactly. The same renderer then
// gets an update without pairs, which has to clear the count left by the first draw.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The beam's fragment colour (premultiplied) at a point of the ribbon.
std::array<double, 4> beam_fragment(double along, double across, double length, double phase, double t) {
    // Dashes repeat every 3 m and run along the beam at 55 m per unit of t; phase shifts them by
    // up to 11 m. Subtracting the floor keeps x in 0..1 for negative x0 too.
    const double x0 = (along - 55.0 * t - 11.0 * phase) / 3.0;
    const double x = x0 - std::floor(x0);
    const double dash = smoothstep(0.02, 0.16, x) * (1.0 - smoothstep(0.50, 0.62, x));
    const double c2 = across * across;
    const double core = std::exp(-7.0 * c2);
    const double halo = 0.30 * std::exp(-1.6 * c2);
    const double ends = smoothstep(0.0, 0.9, along) * smoothstep(0.0, 0.9, length - along);
    // The weights sum to 1, so flicker stays between 0.24 and 1.
    const double flicker = 0.62 + 0.28 * std::sin(9.0 * t + 6.283 * phase) + 0.10 * std::sin(31.0 * t + 12.0 * phase);
    // Alpha is capped before the colour is multiplied by it, which keeps the result premultiplied.
    const double a = std::min((core * dash + halo * (0.35 + 0.65 * dash)) * ends * flicker, 1.0);
    return {(0.10 + 0.25 * core * dash) * a, (0.45 + 0.30 * core * dash) * a, 1.0 * a, a};
}

TEST(LaserDraw, CoreOfABeamMatchesTheFormula) {
    gpu::Device& device = gpu::test::headless().device;
    gpu::Queue& queue = gpu::test::headless().queue;
    auto made = LaserRenderer::create(device, {.color_format = gpu::test::SmallTarget::FORMAT});
    ASSERT_TRUE(made) << made.error().to_string();
    LaserRenderer r = std::move(*made);
    gpu::test::SmallTarget target;

    // NDC as world space: a 20 m beam drawn from x −0.8 to 0.8, ribbon y −0.3..0.3.
    const float t = 0.25f;
    const float phase = 0.1f;
    // The identity matrix lets the vertex positions below pass through as clip coordinates.
    const LaserUnif block{glm::mat4(1.0f), {t, 0.0f, 0.0f, 0.0f}};
    ASSERT_TRUE(queue.write_buffer(r.pipeline.uniform(), 0, std::as_bytes(std::span(&block, 1))));
    const std::vector<LaserVertex> quad{{{-0.8f, -0.3f, 0.5f}, 0.0f, {-1.0f, 20.0f, phase, 0.0f}},
                                        {{-0.8f, 0.3f, 0.5f}, 0.0f, {1.0f, 20.0f, phase, 0.0f}},
                                        {{0.8f, -0.3f, 0.5f}, 20.0f, {-1.0f, 20.0f, phase, 0.0f}},
                                        {{0.8f, 0.3f, 0.5f}, 20.0f, {1.0f, 20.0f, phase, 0.0f}}};
    ASSERT_TRUE(queue.write_buffer_of(r.vertex_buffer, 0, std::span<const LaserVertex>(quad)));
    r.count = 6;
    const auto img = target.render([&](gpu::RenderPass& pass) { r.draw(pass); });

    // With t 0.25 and phase 0.1 the pattern is shifted by 14.85 m. Pixel 32 lies at about 10.2 m,
    // x ≈ 0.45, inside a dash; pixels 28 and 36 have x ≈ 0.93 and 0.97, in the gap where just the
    // halo remains.
    for (uint32_t px : {28u, 32u, 36u}) {
        const double ndc_x = (px + 0.5) / 64.0 * 2.0 - 1.0;
        const double ndc_y = 1.0 - (32 + 0.5) / 64.0 * 2.0;
        const auto f = beam_fragment((ndc_x + 0.8) / 1.6 * 20.0, ndc_y / 0.3, 20.0, phase, t);
        EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, px, 32), gpu::test::srgb(f[0], f[1], f[2], 1.0)))
            << px << ": " << gpu::test::pixel(img, px, 32)[2] << " vs " << gpu::test::srgb(f[0], f[1], f[2])[2];
    }

    Camera camera;
    // Read before the update, so any object made during it would change the number.
    const uint64_t objects = device.objects_made();
    ASSERT_TRUE(r.update(queue, camera, 1.0f, 0.0f, {}));
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(device.objects_made(), objects);
    const auto none = target.render([&](gpu::RenderPass& pass) { r.draw(pass); });
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(none, 32, 32), {0, 0, 0, 255}));
    r.release(device);
}

}  // namespace
}  // namespace vesk::lasers

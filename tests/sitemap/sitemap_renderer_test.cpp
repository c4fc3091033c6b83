// The site-map pipeline on the GPU, compared with the fragment formula: a refused tile at 0.51
// and an allowed one at 0.34 times the pulse; no cells, no draw; the 8,192-tile cap's count.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/mat4x4.hpp>

#include "gpu/render_target.h"
#include "sitemap/sitemap_renderer.h"

namespace vesk::sitemap {
namespace {

// The device and queue are borrowed from the shared headless context, so teardown releases only
// the renderer, which is built anew for each test.
struct SiteDraw : ::testing::Test {
    gpu::Device& device = gpu::test::headless().device;
    gpu::Queue& queue = gpu::test::headless().queue;
    SiteMapRenderer r;
    gpu::test::SmallTarget target;

    void SetUp() override {
        auto made = SiteMapRenderer::create(device, {.color_format = gpu::test::SmallTarget::FORMAT});
        ASSERT_TRUE(made) << made.error().to_string();
        r = std::move(*made);
    }
    void TearDown() override { r.release(device); }
};

TEST_F(SiteDraw, RefusedAndAllowedTiles) {
    const float t = 1.0f;
    // An identity matrix lets the vertex positions below serve directly as clip coordinates. The
    // block is written by hand because update(), which works from a camera, is not called in this
    // test.
    const SiteUnif block{glm::mat4(1.0f), {t, 0.0f, 0.0f, 0.0f}};
    ASSERT_TRUE(queue.write_buffer(r.pipeline.uniform(), 0, std::as_bytes(std::span(&block, 1))));
    // Two tiles in NDC: refused on the left half, allowed on the right.
    auto tile = [](float x0, float x1, float ok) {
        return std::vector<SiteVertex>{{{x0, -1.0f, 0.5f}, 1.0f, ok}, {{x1, -1.0f, 0.5f}, 1.0f, ok},
                                       {{x1, 1.0f, 0.5f}, 1.0f, ok}, {{x0, 1.0f, 0.5f}, 1.0f, ok}};
    };
    std::vector<SiteVertex> v = tile(-1.0f, 0.0f, 0.0f);
    for (const SiteVertex& c : tile(0.0f, 1.0f, 1.0f)) v.push_back(c);
    ASSERT_TRUE(queue.write_buffer_of(r.vertex_buffer, 0, std::span<const SiteVertex>(v)));
    // This counts indices, not vertices: two tiles of four corners take 2 * 6 = 12. With update()
    // skipped, the draw would otherwise not know about these tiles.
    r.count = 12;
    const auto img = target.render([&](gpu::RenderPass& pass) { r.draw(pass); });
    // At t = 1 the pulse is 0.94 + 0.06 * sin(1.1), about 0.993, so the strengths come to about
    // 0.507 and 0.338.
    const double pulse = 0.94 + 0.06 * std::sin(1.1 * t);
    const double refused = 0.51 * pulse;
    const double allowed = 0.34 * pulse;
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 16, 32),
                                gpu::test::srgb(0.95 * refused, 0.02 * refused, 0.42 * refused, 1.0)));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 48, 32),
                                gpu::test::srgb(0.20 * allowed, 1.00 * allowed, 0.45 * allowed, 1.0)));
}

TEST_F(SiteDraw, CountsFromTheCells) {
    Camera camera;
    const Terrain flat = Terrain::flat_terrain();
    // A stale non-zero count shows that update() itself resets it when there are no cells; the
    // black picture then confirms that nothing was drawn.
    r.count = 7;
    ASSERT_TRUE(r.update(queue, camera, 1.0f, {}, flat, 3.0, 0.0f));
    EXPECT_EQ(r.count, 0u);
    const auto img = target.render([&](gpu::RenderPass& pass) { r.draw(pass); });
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 32, 32), {0, 0, 0, 255}));

    const std::vector<SiteCell> cells(10000, SiteCell{camera.focus, 0.0, 1.0f});
    // Taken just before the large update: an equal number afterwards means that even a capped load
    // of 8192 * 6 indices creates no new device objects.
    const uint64_t objects = device.objects_made();
    ASSERT_TRUE(r.update(queue, camera, 1.0f, cells, flat, 3.0, 0.0f));
    EXPECT_EQ(r.count, 49152u);
    EXPECT_EQ(device.objects_made(), objects);
}

}  // namespace
}  // namespace vesk::sitemap

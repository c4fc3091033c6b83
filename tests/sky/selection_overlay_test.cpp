// The selection rectangle: its uniform, the drag in either direction, nothing drawn without
// a drag, a fill blended over the world inside and a border all over a narrow rectangle.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>

#include "gpu/support.h"
#include "sky/selection_overlay.h"

namespace vesk::sky {
namespace {

using namespace gpu;
using gpu::test::Rgba;

constexpr uint32_t SELECTION_OVERLAY_W = 160;
constexpr uint32_t SELECTION_OVERLAY_H = 100;
// Each channel lands exactly on an 8-bit value (51, 102, 153), so the clear itself adds no
// rounding error to the comparisons.
constexpr Color CLEAR{0.2, 0.4, 0.6, 1.0};

TEST(OverlayBlock, RectangleIsTheSameWhicheverWayTheDragRuns) {
    // Two vec4s of 16 bytes each: the rectangle and the inverse picture size.
    EXPECT_EQ(sizeof(OverlayBlock), 32u);
    glm::vec4 forward = drag_rect({-0.5f, -0.25f}, {0.75f, 0.5f});
    glm::vec4 reverse = drag_rect({0.75f, 0.5f}, {-0.5f, -0.25f});
    EXPECT_EQ(forward, glm::vec4(-0.5f, -0.25f, 0.75f, 0.5f));
    EXPECT_EQ(reverse, forward);
    // Here the corners are mixed, with the larger x first but the smaller y first. Minimum and
    // maximum must therefore be taken per axis; swapping whole points would pass the two checks
    // above and fail this one.
    EXPECT_EQ(drag_rect({0.75f, -0.25f}, {-0.5f, 0.5f}), forward);
}

// Draws the overlay into its own small colour target with a depth attachment beside it. The colour
// texture needs CopySrc because the picture is read back after each draw. Device and queue are
// shared with other tests, so teardown releases just what SetUp made, each view before its
// texture.
struct OverlayDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    SelectionOverlay overlay;
    Texture colour;
    TextureView colour_view;
    Texture depth;
    TextureView depth_view;

    void SetUp() override {
        auto made = SelectionOverlay::create(device, {.color_format = TextureFormat::Rgba8Unorm});
        ASSERT_TRUE(made) << made.error().to_string();
        overlay = *made;
        colour = device.create_texture({.label = "overlay-test-colour", .size = {SELECTION_OVERLAY_W, SELECTION_OVERLAY_H, 1},
                                        .format = TextureFormat::Rgba8Unorm,
                                        .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}).value();
        colour_view = device.create_view(colour).value();
        depth = device.create_texture({.label = "overlay-test-depth", .size = {SELECTION_OVERLAY_W, SELECTION_OVERLAY_H, 1},
                                       .format = TextureFormat::Depth32Float,
                                       .usage = TextureUsage::RenderAttachment}).value();
        depth_view = device.create_view(depth).value();
    }
    void TearDown() override {
        device.release(depth_view);
        device.release(depth);
        device.release(colour_view);
        device.release(colour);
        overlay.release(device);
    }

    // Runs one whole frame: update writes the uniform, the pass clears the target and draws, and
    // the picture is read back after submission. The pass is ended before the encoder is finished.
    // Failures are reported with EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    Image draw() {
        EXPECT_TRUE(overlay.update(queue, SELECTION_OVERLAY_W, SELECTION_OVERLAY_H));
        auto enc = device.create_command_encoder("overlay-test");
        {
            auto pass = enc.begin_render_pass(
                {.label = "overlay-test-pass",
                 .color_attachments = {{.view = colour_view, .clear_value = CLEAR}},
                 .depth_stencil_attachment = RenderPassDepthAttachment{.view = depth_view}});
            overlay.draw(pass);
            pass.end();
        }
        auto done = queue.submit(enc.finish().value());
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        return read_texture(device, queue, colour).value();
    }

    // Pixel edge x (0..W) as NDC.
    static float ndc_x(float px) { return px / float(SELECTION_OVERLAY_W) * 2.0f - 1.0f; }
    // Rows count downwards while NDC y points up, hence the flip: row 0 gives 1, row 20 gives 0.6
    // and row 100 gives -1.
    static float ndc_y(float row) { return 1.0f - row / float(SELECTION_OVERLAY_H) * 2.0f; }
};

// The expected pixel after ordinary alpha blending of an unpremultiplied colour over CLEAR. As
// CLEAR is opaque, the resulting alpha is always a + (1 - a) = 1, or 255. A source of all zeros
// gives back the clear colour.
Rgba over_clear(const glm::vec4& src) {
    auto to8 = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    double a = src.a;
    return {to8(src.r * a + CLEAR.r * (1 - a)), to8(src.g * a + CLEAR.g * (1 - a)), to8(src.b * a + CLEAR.b * (1 - a)),
            to8(a + CLEAR.a * (1 - a))};
}

TEST_F(OverlayDraw, WritesItsBlockEveryFrameAndDrawsOnlyDuringADrag) {
    // A second overlay is used for the 1920 by 1080 size because draw() always updates with the
    // small target's size. It is only updated, never drawn, and the block is checked through the
    // copy kept in written.
    auto hd = SelectionOverlay::create(device, {.color_format = TextureFormat::Rgba8Unorm}).value();
    ASSERT_TRUE(hd.update(queue, 1920, 1080));
    EXPECT_EQ(hd.written.inv_size, glm::vec4(1.0f / 1920.0f, 1.0f / 1080.0f, 0.0f, 0.0f));
    hd.release(device);

    // The rectangle is set directly and then hidden, so the check below also shows that
    // clear_drag() leaves rect as it was.
    overlay.rect = {-0.5f, -0.5f, 0.5f, 0.5f};
    overlay.clear_drag();
    Image img = draw();
    EXPECT_EQ(overlay.written.rect, glm::vec4(-0.5f, -0.5f, 0.5f, 0.5f));  // written though hidden
    Rgba clear{51, 102, 153, 255};
    // Every seventh row and column gives 15 * 23 = 345 samples, enough to hit a rectangle that
    // would cover columns 40 to 120 and rows 25 to 75.
    for (uint32_t y = 0; y < SELECTION_OVERLAY_H; y += 7)
        for (uint32_t x = 0; x < SELECTION_OVERLAY_W; x += 7) ASSERT_TRUE(gpu::test::near(gpu::test::pixel(img, x, y), clear)) << x << "," << y;
}

TEST_F(OverlayDraw, InteriorIsTheFillAndTheEdgeTheBorder) {
    // Rows 20..80, columns 30..130, dragged from the lower right.
    overlay.set_drag({ndc_x(130), ndc_y(80)}, {ndc_x(30), ndc_y(20)});
    Image img = draw();
    // Distances are measured from pixel centres: column 30 has its centre at 30.5, half a pixel
    // inside the edge at 30. Together the probes require a border that still covers 1.5 px and has
    // ended by 3.5 px.
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 80, 50), over_clear(OVERLAY_FILL)));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 40, 30), over_clear(OVERLAY_FILL)));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 30, 50), over_clear(OVERLAY_BORDER)));   // 0.5 px in
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 80, 21), over_clear(OVERLAY_BORDER)));   // 1.5 px in
    // Column 129 is the last one inside the right edge at 130, so the border is checked on that
    // side too.
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 129, 50), over_clear(OVERLAY_BORDER)));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 80, 23), over_clear(OVERLAY_FILL)));     // 3.5 px in
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 10, 10), over_clear({0, 0, 0, 0})));    // outside
}

TEST_F(OverlayDraw, NarrowRectangleIsBorderThroughout) {
    // The centres of columns 50 to 53 lie 0.5, 1.5, 1.5 and 0.5 px from the nearer side, all
    // within the border, so no fill is left between the two sides. The sampled rows, 22 to 77,
    // keep at least 2.5 px from the top and bottom edges.
    overlay.set_drag({ndc_x(50), ndc_y(20)}, {ndc_x(54), ndc_y(80)});  // 4 px wide
    Image img = draw();
    for (uint32_t y = 22; y < 78; y += 5)
        for (uint32_t x = 50; x < 54; ++x)
            EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, x, y), over_clear(OVERLAY_BORDER))) << x << "," << y;
}

}  // namespace
}  // namespace vesk::sky

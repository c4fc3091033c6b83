// The canvas drawn offscreen through the GPU layer: a button, a text and a half-transparent
// rectangle match a CPU rasterisation with straight alpha on an sRGB target; the instance
// budget holds 12,288 rectangles; an empty frame draws nothing.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu/support.h"
#include "menu/button.h"
#include "menu/font.h"
#include "menu/ui_canvas.h"

namespace vesk::menu {
namespace {

using gpu::test::headless;
using gpu::test::near;
using gpu::test::pixel;
using PixelRgba = gpu::test::Rgba;

// Draws a canvas on a real device into a small offscreen sRGB texture, reads the pixels back and
// compares them with what they should be. The fixture makes the targets and the canvas anew for
// each test; render() uploads the rectangles, records one pass, submits it and returns the image.
// For the mixed scene the expected picture comes from rasterise(), which walks the same c.rects on
// the CPU, so the comparison covers upload, placement and blending but not the choice of
// rectangles. The other two tests look at single pixels and at canvas.drawn.
constexpr uint32_t UI_CANVAS_RENDER_W = 64;
constexpr uint32_t UI_CANVAS_RENDER_H = 48;

// The sRGB curve from stored value to linear light; the next function is its inverse. Alpha has no
// such curve and must skip both.
float ui_canvas_render_decode(float s) { return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f); }
float ui_canvas_render_encode(float l) { return l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f; }
// Rounds to the nearest byte, with halves going up: 0.5 is 127.5 and becomes 128. Clamping first
// keeps overshoot from blending within 0 to 255.
int ui_canvas_render_byte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Every rectangle over the pixel centres it covers, blended in linear light and stored as
// 8-bit sRGB after each rectangle, as the target does.
std::vector<PixelRgba> rasterise(const UiCanvas& c, const vesk::Rgba& clear) {
    // The clear colour is given in linear light, so its three colour channels are encoded before
    // they are stored, while alpha goes in as it is.
    std::vector<PixelRgba> img(UI_CANVAS_RENDER_W * UI_CANVAS_RENDER_H, PixelRgba{ui_canvas_render_byte(ui_canvas_render_encode(clear[0])), ui_canvas_render_byte(ui_canvas_render_encode(clear[1])), ui_canvas_render_byte(ui_canvas_render_encode(clear[2])), ui_canvas_render_byte(clear[3])});
    // Rectangles must stay the outer loop: each one blends over the result of those before it, so
    // their order decides the picture.
    for (const RectInstance& r : c.rects) {
        for (uint32_t y = 0; y < UI_CANVAS_RENDER_H; ++y)
            for (uint32_t x = 0; x < UI_CANVAS_RENDER_W; ++x) {
                // Tests the middle of the pixel, so column 0 is at 0.5 / 64 · 2 − 1 = −0.984.
                // Edges on whole pixels never meet a centre, which keeps the inclusive comparisons
                // below from counting a pixel for two neighbours.
                const float nx = (x + 0.5f) / UI_CANVAS_RENDER_W * 2 - 1;
                const float ny = 1 - (y + 0.5f) / UI_CANVAS_RENDER_H * 2;
                if (nx < r.rect[0] || nx > r.rect[2] || ny < r.rect[1] || ny > r.rect[3]) continue;
                PixelRgba& d = img[y * UI_CANVAS_RENDER_W + x];
                const float a = r.color[3];
                // The stored byte is decoded, mixed and encoded again for each rectangle, so
                // rounding builds up as it does in an 8-bit target. White at alpha 0.5 over black
                // gives linear 0.5, which is stored as 188; mixing the bytes directly would give
                // 128.
                for (int i = 0; i < 3; ++i) d[i] = ui_canvas_render_byte(ui_canvas_render_encode(r.color[i] * a + ui_canvas_render_decode(d[i] / 255.0f) * (1 - a)));
                // Over an opaque pixel alpha stays full: 0.5 + 1 · (1 − 0.5) = 1.
                d[3] = ui_canvas_render_byte(a + d[3] / 255.0f * (1 - a));
            }
    }
    return img;
}

// The device and queue are references to the ones headless() keeps, so they outlive the fixture;
// only the textures, views and canvas belong to a test and are released in TearDown().
struct CanvasRender : ::testing::Test {
    gpu::Device& device = headless().device;
    gpu::Queue& queue = headless().queue;
    gpu::Texture colour{};
    gpu::TextureView colour_view{};
    gpu::Texture depth{};
    gpu::TextureView depth_view{};
    UiCanvas canvas;

    void SetUp() override {
        // CopySrc is needed because render() reads this texture back; the depth texture below is
        // only attached, so it does without.
        colour = device.create_texture({.label = "ui-colour",
                                        .size = {UI_CANVAS_RENDER_W, UI_CANVAS_RENDER_H, 1},
                                        .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                        .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc})
                     .value();
        colour_view = device.create_view(colour).value();
        depth = device.create_texture({.label = "ui-depth",
                                       .size = {UI_CANVAS_RENDER_W, UI_CANVAS_RENDER_H, 1},
                                       .format = gpu::TextureFormat::Depth32Float,
                                       .usage = gpu::TextureUsage::RenderAttachment})
                    .value();
        depth_view = device.create_view(depth).value();
        auto made = UiCanvas::create(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
        // A failure here skips the test body, but GoogleTest still runs TearDown().
        ASSERT_TRUE(made) << made.error().to_string();
        canvas = std::move(*made);
    }

    void TearDown() override {
        canvas.release(device);
        device.release(colour_view);
        device.release(colour);
        device.release(depth_view);
        device.release(depth);
    }

    // Draws what the canvas holds at the time of the call and leaves its rectangles in place, so a
    // test can pass the same list to rasterise() afterwards. The target is cleared on each call,
    // so nothing carries over from an earlier frame.
    gpu::Image render(const vesk::Rgba& clear) {
        // The rectangles have to be on the queue before the submit below, since the recorded draw
        // reads them from there.
        canvas.upload(queue);
        auto enc = device.create_command_encoder("menu-enc");
        {
            // The inner block destroys the pass before enc.finish() is called, so recording has
            // ended by then.
            auto pass = enc.begin_render_pass(
                {.label = "menu-pass",
                 .color_attachments = {{.view = colour_view,
                                        .load_op = gpu::LoadOp::Clear,
                                        .clear_value = {clear[0], clear[1], clear[2], clear[3]}}},
                 .depth_stencil_attachment = gpu::RenderPassDepthAttachment{.view = depth_view, .depth_clear_value = 1.0f}});
            canvas.draw(pass);
        }
        auto cmd = enc.finish();
        EXPECT_TRUE(cmd);
        auto submitted = queue.submit(*cmd);
        EXPECT_TRUE(submitted) << submitted.error().to_string();
        auto img = gpu::read_texture(device, queue, colour);
        EXPECT_TRUE(img) << img.error().to_string();
        return std::move(*img);
    }
};

TEST_F(CanvasRender, ButtonTextAndTranslucentRectangleMatchTheCpuImage) {
    canvas.begin(UI_CANVAS_RENDER_W, UI_CANVAS_RENDER_H);
    draw_standard_button(canvas, {.x = 4, .y = 4, .w = 31, .h = 17, .label = "OK", .p = 1,
                                  .box = {0.35f, 0.85f, 1.0f, 1.0f}, .alpha = 0.8f,
                                  .text = {0.85f, 0.97f, 1.0f, 1.0f}, .id = UiButton::MenuPlay});
    draw_text(canvas, "Ж5", 6, 28, 2, {1.0f, 0.8f, 0.2f, 1.0f});
    // Overlaps the button, the text and bare background, so blending is checked over all three.
    canvas.rect(20, 10, 58, 40, {0.2f, 0.6f, 1.0f, 0.5f});
    const vesk::Rgba clear{0.05f, 0.1f, 0.2f, 1.0f};
    const gpu::Image img = render(clear);
    const std::vector<PixelRgba> want = rasterise(canvas, clear);
    // Counts each differing pixel but prints only the first five, so a wholly wrong image doesn't
    // flood the log.
    int wrong = 0;
    for (uint32_t y = 0; y < UI_CANVAS_RENDER_H; ++y)
        for (uint32_t x = 0; x < UI_CANVAS_RENDER_W; ++x)
            if (!near(pixel(img, x, y), want[y * UI_CANVAS_RENDER_W + x]) && ++wrong < 6) {
                const PixelRgba got = pixel(img, x, y);
                ADD_FAILURE() << "pixel " << x << "," << y << " got " << got[0] << " " << got[1] << " " << got[2]
                              << " want " << want[y * UI_CANVAS_RENDER_W + x][0] << " " << want[y * UI_CANVAS_RENDER_W + x][1] << " "
                              << want[y * UI_CANVAS_RENDER_W + x][2];
            }
    EXPECT_EQ(wrong, 0);
    // The scene is not empty: the translucent rectangle changed the clear colour.
    EXPECT_NE(pixel(img, 50, 30), want[0]);
}

TEST_F(CanvasRender, DrawsTwelveThousandTwoHundredEightyEightRectanglesAndDropsTheRest) {
    canvas.begin(UI_CANVAS_RENDER_W, UI_CANVAS_RENDER_H);
    for (uint64_t i = 0; i < UI_RECT_LIMIT; ++i) canvas.rect(0, 0, 1, 1, {1, 0, 0, 1});
    // Covers the whole target in white, so if it were drawn, both pixels checked below would show
    // it.
    canvas.rect(0, 0, UI_CANVAS_RENDER_W, UI_CANVAS_RENDER_H, {1, 1, 1, 1});  // the 12,289th
    const gpu::Image img = render({0, 0, 0, 1});
    EXPECT_EQ(canvas.drawn, UI_RECT_LIMIT);
    EXPECT_EQ(canvas.rects.size(), UI_RECT_LIMIT + 1);  // kept, only not drawn
    EXPECT_TRUE(near(pixel(img, 0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(img, 30, 30), {0, 0, 0, 255}));
}

TEST_F(CanvasRender, EmptyFrameUploadsAndDrawsNothing) {
    canvas.begin(UI_CANVAS_RENDER_W, UI_CANVAS_RENDER_H);
    // The first frame leaves a full white rectangle in the uploaded data. If the empty frame after
    // it drew with a stale count, the target would turn white instead of staying black.
    canvas.rect(0, 0, UI_CANVAS_RENDER_W, UI_CANVAS_RENDER_H, {1, 1, 1, 1});
    render({0, 0, 0, 1});
    canvas.begin(UI_CANVAS_RENDER_W, UI_CANVAS_RENDER_H);
    const gpu::Image img = render({0, 0, 0, 1});
    EXPECT_EQ(canvas.drawn, 0u);
    EXPECT_TRUE(near(pixel(img, 30, 30), {0, 0, 0, 255}));
}

}  // namespace
}  // namespace vesk::menu

// A HUD frame with a selected warehouse drawn offscreen at 320×180: the panel's background
// and its accent frame appear where the layout put them, within one colour step.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>

#include "app/hud/info_panel.h"
#include "gpu/support.h"
#include "hud/game_hud.h"
#include "hud/panel_layout.h"

namespace vesk::app {
namespace {

using gpu::test::headless;
using gpu::test::near;
using gpu::test::pixel;

constexpr uint32_t W = 320;
constexpr uint32_t H = 180;

// The sRGB transfer curve to linear light, with its straight segment near black; encode is the
// inverse.
float decode(float s) { return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f); }
float encode(float l) { return l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f; }
// Clamping comes before rounding, so a value slightly outside 0 to 1 still gives a valid byte.
int byte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A colour with straight alpha over an opaque clear colour, stored as 8-bit sRGB.
gpu::test::Rgba over(const Rgba& c, const Rgba& clear) {
    // The blend happens in linear light, but the clear colour is first rounded to its stored byte,
    // as the target holds it before the panel is drawn. For the panel's red of 0.03 at 0.88 over
    // 0.05, the clear byte is 63, the mix is about 0.0324 and the result is 50.
    gpu::test::Rgba out{};
    for (int i = 0; i < 3; ++i) out[i] = byte(encode(c[i] * c[3] + decode(byte(encode(clear[i])) / 255.0f) * (1 - c[3])));
    out[3] = 255;
    return out;
}

TEST(HudPanelRender, SelectedWarehouseShowsThePanelWhereTheLayoutPutIt) {
    gpu::Device& device = headless().device;
    gpu::Queue& queue = headless().queue;
    // CopySrc is needed for the readback at the end, and the sRGB format makes the GPU encode what
    // it writes, which encode repeats on the CPU.
    auto colour = device.create_texture({.label = "hud-colour",
                                         .size = {W, H, 1},
                                         .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                         .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    ASSERT_TRUE(colour);
    auto view = device.create_view(*colour);
    ASSERT_TRUE(view);
    auto depth = device.create_texture({.label = "hud-depth",
                                        .size = {W, H, 1},
                                        .format = gpu::TextureFormat::Depth32Float,
                                        .usage = gpu::TextureUsage::RenderAttachment});
    ASSERT_TRUE(depth);
    auto depth_view = device.create_view(*depth);
    ASSERT_TRUE(depth_view);
    // The canvas is made for the colour target's format, because a pipeline and the pass it draws
    // in must agree on it.
    auto made = UiCanvas::create(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
    ASSERT_TRUE(made) << made.error().to_string();
    UiCanvas canvas = std::move(*made);

    const Building warehouse = Building::create(BuildingKind::Warehouse, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},
                                                BuildingState::operational());
    hud::HudInputs in;
    in.player = {"ИГРОК", 340, 100, 150, 25, 40, 7};
    in.opponent = {"ПРОТИВНИК", 220, 60, 90, 0, 5, 3};
    in.has_selection = true;
    in.panel = building_panel(warehouse, {warehouse}, WorldSnapshot{}, {});
    // The layout is computed from the same size, scale and panel as the drawing, so its
    // coordinates can tell where to look in the picture.
    const hud::HudMetrics k = hud::hud_metrics(W, H, canvas.ui_scale);
    const hud::PanelLayout l = hud::panel_layout(*in.panel, k, canvas.ui_scale);
    hud::draw_game_hud(canvas, W, H, in);

    const Rgba clear{0.05f, 0.1f, 0.2f, 1.0f};
    canvas.upload(queue);
    auto enc = device.create_command_encoder("hud-enc");
    {
        // The inner block ends the pass object's life before the encoder is finished.
        auto pass = enc.begin_render_pass({.label = "hud-pass",
                                           .color_attachments = {{.view = *view,
                                                                  .load_op = gpu::LoadOp::Clear,
                                                                  .clear_value = {clear[0], clear[1], clear[2], clear[3]}}},
                                           .depth_stencil_attachment =
                                               gpu::RenderPassDepthAttachment{.view = *depth_view, .depth_clear_value = 1.0f}});
        canvas.draw(pass);
    }
    auto cmd = enc.finish();
    ASSERT_TRUE(cmd);
    ASSERT_TRUE(queue.submit(*cmd));
    auto img = gpu::read_texture(device, queue, *colour);
    ASSERT_TRUE(img) << img.error().to_string();

    // The window is narrower than 413 px: the panel is 0.46·W wide.
    EXPECT_FLOAT_EQ(l.P, 0.46f * W);
    const Rgba accent{0.45f, 0.8f, 0.98f, 1.0f};
    // The accent is opaque, so nothing of the clear colour remains: its red of 0.45 is stored as
    // 179.
    const gpu::test::Rgba frame = over(accent, clear);
    const gpu::test::Rgba background = over({0.03f, 0.07f, 0.13f, 0.88f}, clear);
    const uint32_t mid_y = static_cast<uint32_t>(l.y0 + l.h / 2.0f);
    // A pixel is covered when its centre, at half a pixel, lies inside the shape. The first column
    // is therefore the edge minus 0.5 rounded up: an edge at 10.2 gives column 10, one at 10.7
    // gives 11. The right edge is rounded down instead to get the last column.
    const uint32_t left_bar = static_cast<uint32_t>(std::ceil(l.x0 - 0.5f));
    const uint32_t right_bar = static_cast<uint32_t>(l.x0 + l.P - 0.5f);
    const uint32_t top_bar = static_cast<uint32_t>(std::ceil(l.y0 - 0.5f));
    // Half the padding plus one pixel goes past the frame line and stays left of the padded
    // content, so the sample meets plain background.
    const uint32_t inside = static_cast<uint32_t>(l.x0 + 0.5f * l.p + 1.0f);
    EXPECT_TRUE(near(pixel(*img, left_bar, mid_y), frame));
    EXPECT_TRUE(near(pixel(*img, right_bar, mid_y), frame));
    EXPECT_TRUE(near(pixel(*img, inside + 40, top_bar), frame));
    EXPECT_TRUE(near(pixel(*img, inside, mid_y), background))
        << pixel(*img, inside, mid_y)[0] << " " << pixel(*img, inside, mid_y)[1] << " " << pixel(*img, inside, mid_y)[2];
    // Left of the panel the clear colour shows.
    EXPECT_TRUE(near(pixel(*img, left_bar - 3, mid_y), over(clear, clear)));

    // The views are released before the textures they belong to.
    canvas.release(device);
    device.release(*view);
    device.release(*depth_view);
    device.release(*depth);
    device.release(*colour);
}

}  // namespace
}  // namespace vesk::app

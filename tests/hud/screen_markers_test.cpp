// Screen markers: reticle brackets only when shown is 1, pins of six rectangles, labels kept
// inside the screen with their stem only below the box, crosses as the shared cross shape,
// all drawn before any HUD control.

#include "hud/screen_markers.h"

#include <gtest/gtest.h>

#include "hud/game_hud.h"
#include "hud/hud_rects.h"
#include "menu/shapes.h"

namespace vesk::hud {
namespace {

using test::pixel_rects;
using test::PixelRect;

UiCanvas screen_markers_canvas(uint32_t w, uint32_t h) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(w, h);
    return c;
}

TEST(ScreenMarkers, ReticleDrawsEightBracketArmsOnlyWhenShownIsOne) {
    for (const auto& [shown, rects] : {std::pair{1u, 8u}, {0u, 0u}, {2u, 0u}}) {
        UiCanvas c = screen_markers_canvas(800, 600);
        draw_reticle(c, {shown, 400.0f, 300.0f, 50.0f, {0.35f, 0.85f, 1.0f, 1.0f}});
        EXPECT_EQ(c.rects.size(), rects) << "shown " << shown;
    }
    UiCanvas c = screen_markers_canvas(800, 600);
    draw_reticle(c, {1, 400.0f, 300.0f, 50.0f, {1, 1, 1, 1}});
    const std::vector<PixelRect> r = pixel_rects(c);
    // Top-left corner: the horizontal arm runs right from the corner, the vertical one down.
    EXPECT_NEAR(r[0].x0, 350.0f, 1e-3f);
    EXPECT_NEAR(r[0].w(), 27.5f, 1e-3f);
    EXPECT_NEAR(r[0].h(), 8.0f, 1e-3f);  // 0.16·r
    EXPECT_NEAR(r[1].y0, 250.0f, 1e-3f);
    EXPECT_NEAR(r[1].h(), 27.5f, 1e-3f);
    // Bottom-right corner: both arms end at the corner.
    EXPECT_NEAR(r[6].x1, 450.0f, 1e-3f);
    EXPECT_NEAR(r[7].y1, 350.0f, 1e-3f);
    // A tiny reticle keeps arms 2 px thick.
    UiCanvas small = screen_markers_canvas(800, 600);
    draw_reticle(small, {1, 10.0f, 10.0f, 5.0f, {1, 1, 1, 1}});
    EXPECT_NEAR(pixel_rects(small)[0].h(), 2.0f, 1e-3f);
}

TEST(ScreenMarkers, PinIsAPoleAndFiveNarrowingStripes) {
    UiCanvas c = screen_markers_canvas(800, 600);
    draw_pin(c, {100.0f, 200.0f, {0.97f, 0.98f, 1.0f}, 0.8f});
    const std::vector<PixelRect> r = pixel_rects(c);
    ASSERT_EQ(r.size(), 6u);
    EXPECT_NEAR(r[0].w(), 2.0f, 1e-3f);
    EXPECT_NEAR(r[0].h(), 64.0f, 1e-3f);
    EXPECT_NEAR(r[0].y1, 200.0f, 1e-3f);
    EXPECT_NEAR(r[0].colour[3], 0.6f, 1e-6f);
    const float widths[5] = {14.0f, 11.2f, 8.4f, 5.6f, 2.8f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(r[1 + i].w(), widths[i], 1e-3f) << i;
        EXPECT_NEAR(r[1 + i].h(), 2.6f, 1e-3f) << i;
        EXPECT_NEAR(r[1 + i].x0, 101.0f, 1e-3f);
        EXPECT_NEAR(r[1 + i].y0, 136.0f + 2.6f * i, 1e-3f);
        EXPECT_EQ(r[1 + i].colour[3], 0.8f);
    }
}

TEST(ScreenMarkers, LabelBoxStaysOnScreen) {
    EXPECT_NEAR(label_box({960, 540, "5С"}, 1920, 1080).q, 3.456f, 1e-5f);
    EXPECT_NEAR(label_box({10, 10, "5С"}, 400, 300).q, 2.2f, 1e-6f);
    EXPECT_NEAR(label_box({10, 10, "5С"}, 4000, 3000).q, 4.2f, 1e-6f);

    struct Case {
        const char* what;
        HopperLabel label;
        bool stem;
    };
    const Case cases[] = {
        {"near the top", {500, 10, "ХОППЕР - 2М 05С"}, false},
        {"past the right edge", {1000, 500, "ХОППЕР - 2М 05С"}, true},
        {"plain", {400, 400, "ХОППЕР - 5С"}, true},
    };
    for (const Case& cs : cases) {
        UiCanvas c = screen_markers_canvas(800, 600);
        draw_hopper_label(c, cs.label, 800, 600);
        const LabelBox bx = label_box(cs.label, 800, 600);
        const std::vector<PixelRect> r = pixel_rects(c);
        // Stem and anchor square come before the box.
        const PixelRect& box = r[cs.stem ? 2 : 0];
        EXPECT_NEAR(box.x0, bx.x0, 1e-3f) << cs.what;
        EXPECT_NEAR(box.w(), bx.w, 1e-3f) << cs.what;
        EXPECT_EQ(box.colour, (Rgba{0.025f, 0.07f, 0.11f, 0.9f})) << cs.what;
        EXPECT_GE(bx.x0, 4.0f);
        EXPECT_LE(bx.x0 + bx.w, 796.0f + 1e-3f);
        if (cs.stem) {
            EXPECT_GE(r[0].x0, bx.x0);
            EXPECT_LE(r[0].x1, bx.x0 + bx.w);
            EXPECT_NEAR(r[0].y1, cs.label.y, 1e-3f);
        }
    }
    // Near the top the box is pushed down to 4 px and covers its anchor: no stem.
    EXPECT_EQ(label_box({500, 10, "X"}, 800, 600).y0, 4.0f);
    // Past the right edge it ends 4 px before the edge.
    const LabelBox right = label_box({1000, 500, "ХОППЕР"}, 800, 600);
    EXPECT_NEAR(right.x0 + right.w, 796.0f, 1e-3f);
    // Wider than the screen: the box is W − 8 wide.
    const LabelBox wide = label_box({100, 100, std::string(200, 'W')}, 300, 200);
    EXPECT_NEAR(wide.w, 292.0f, 1e-3f);
    EXPECT_NEAR(wide.x0, 4.0f, 1e-3f);
}

TEST(ScreenMarkers, TinyWindowLabelKeepsItsStemAtTheBoxEnd) {
    // W − 8 is below two frame bars: the stem takes the box's right end instead of failing.
    UiCanvas c = screen_markers_canvas(10, 200);
    draw_hopper_label(c, {5, 190, "ХОППЕР"}, 10, 200);
    const LabelBox bx = label_box({5, 190, "ХОППЕР"}, 10, 200);
    const PixelRect stem = pixel_rects(c)[0];
    EXPECT_NEAR((stem.x0 + stem.x1) / 2.0f, bx.x0 + bx.w - bx.e, 1e-3f);
}

TEST(ScreenMarkers, CrossIsTheSharedCrossOverItsSquare) {
    UiCanvas c = screen_markers_canvas(800, 600);
    ScreenMarkers mk;
    mk.crosses = {{300.0f, 200.0f, 54.0f}};
    draw_screen_markers(c, 800, 600, mk);
    UiCanvas want = screen_markers_canvas(800, 600);
    menu::draw_cross(want, 273.0f, 173.0f, 54.0f, 54.0f, {1.0f, 0.22f, 0.16f, 0.95f});
    ASSERT_EQ(c.rects.size(), want.rects.size());
    for (size_t i = 0; i < c.rects.size(); ++i) {
        EXPECT_EQ(c.rects[i].rect, want.rects[i].rect);
        EXPECT_EQ(c.rects[i].color, want.rects[i].color);
    }
}

TEST(ScreenMarkers, HudDrawsThemFirstUnderEveryControl) {
    UiCanvas c = UiCanvas::cpu_only();
    HudInputs in;
    in.markers.reticle = {1, 100.0f, 100.0f, 30.0f, {0.0f, 0.9f, 1.0f, 1.0f}};
    in.markers.pins = {{300.0f, 300.0f, {0.05f, 0.05f, 0.07f}, 0.96f}};
    draw_game_hud(c, 1280, 720, in);
    UiCanvas want = screen_markers_canvas(1280, 720);
    draw_reticle(want, in.markers.reticle);
    draw_pin(want, in.markers.pins[0]);
    ASSERT_GT(c.rects.size(), want.rects.size());
    for (size_t i = 0; i < want.rects.size(); ++i) EXPECT_EQ(c.rects[i].rect, want.rects[i].rect) << i;
}

}  // namespace
}  // namespace vesk::hud

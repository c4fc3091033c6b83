// The canvas's pixel mapping, budget, registry, hit test, slider, click highlight and scale.

#include "menu/ui_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk {
namespace {

TEST(UiCanvas, WholeWindowMapsToTheWholeNdcSquare) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(800, 600);
    c.rect(0, 0, 800, 600, {1, 1, 1, 1});
    ASSERT_EQ(c.rects.size(), 1u);
    EXPECT_EQ(c.rects[0].rect, (std::array<float, 4>{-1, -1, 1, 1}));
    // The lower pixel edge becomes the lower NDC edge.
    c.rect(0, 0, 400, 150, {1, 1, 1, 1});
    // Rects are stored as left, bottom, right, top, and y flips on the way. For 400 by 150 pixels
    // in an 800 by 600 window, the right edge is 2*400/800 - 1 = 0 and the bottom is 1 - 2*150/600
    // = 0.5.
    EXPECT_EQ(c.rects[1].rect, (std::array<float, 4>{-1, 0.5f, 0, 1}));
}

TEST(UiCanvas, ZeroSizeCountsAsOnePixel) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(0, 0);
    // The floor of 1 keeps the pixel-to-NDC division away from zero, so a rect of one pixel then
    // spans -1 to 1.
    EXPECT_EQ(c.width, 1.0f);
    EXPECT_EQ(c.height, 1.0f);
    c.rect(0, 0, 1, 1, {1, 1, 1, 1});
    EXPECT_EQ(c.rects[0].rect, (std::array<float, 4>{-1, -1, 1, 1}));
}

TEST(UiCanvas, OverlayKeepsTheScreensListsAndBeginEmptiesThem) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(100, 100);
    c.rect(0, 0, 10, 10, {1, 1, 1, 1});
    c.add_button(0, 0, 10, 10, UiButton::MenuPlay);
    // Unlike begin, set_size changes the pixel size and leaves both lists alone, so the second
    // button lands at index 1, behind the one registered at the old size.
    c.set_size(200, 200);
    c.add_button(50, 50, 60, 60, UiButton::HopperHelp);
    EXPECT_EQ(c.rects.size(), 1u);
    ASSERT_EQ(c.buttons.size(), 2u);
    EXPECT_EQ(c.hit_rects()[1].id, UiButton(UiButton::HopperHelp));
    c.begin(200, 200);
    EXPECT_TRUE(c.rects.empty());
    EXPECT_TRUE(c.buttons.empty());
}

TEST(UiCanvas, HitTestFollowsRegistrationOrderWithInclusiveEdges) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(200, 100);
    EXPECT_EQ(c.hit_test(0, 0), UI_BUTTON_NONE);  // empty registry
    c.add_button(50, 25, 150, 75, UiButton::MenuModes);
    c.add_button(0, 0, 200, 100, UiButton::MenuExit);  // overlaps the first
    struct Case {
        float px, py;
        uint8_t want;
    };
    const Case cases[] = {
        {100, 50, 73},   // inside both: the first registered wins
        {150, 50, 73},   // x = x1
        {100, 25, 73},   // y = y0
        {150.5f, 50, 1}, // just past x1: the second only
        {10, 10, 1},
    };
    // hit_test takes NDC, so each pixel is converted with the same mapping rect uses: (150, 50) in
    // a 200 by 100 window becomes (0.5, 0).
    for (const Case& k : cases) {
        const float xn = 2.0f * k.px / 200.0f - 1.0f;
        const float yn = 1.0f - 2.0f * k.py / 100.0f;
        EXPECT_EQ(c.hit_test(xn, yn), k.want) << k.px << "," << k.py;
    }
    // NaN compares false with everything, so a check that only rejects points lying outside would
    // count it as a hit. The 1.5 below is pixel 250, past the 200-pixel window.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(c.hit_test(nan, 0), UI_BUTTON_NONE);
    EXPECT_EQ(c.hit_test(0, nan), UI_BUTTON_NONE);
    EXPECT_EQ(c.hit_test(1.5f, 0), UI_BUTTON_NONE);
}

TEST(UiCanvas, HitButtonKeepsTheIndexOfIndexedIds) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(100, 100);
    c.add_button(0, 0, 100, 50, UiButton::save_load_slot(3));
    c.add_button(0, 50, 100, 100, UiButton::save_load_slot(4));
    // y = -0.5 is pixel 75, inside the lower button, and the returned id must still carry index 4.
    // The next line's y = 0.5 is pixel 25, the button of slot 3, for which hit_test gives a bare
    // number.
    EXPECT_EQ(c.hit_button(0, -0.5f), UiButton::save_load_slot(4));
    EXPECT_EQ(c.hit_test(0, 0.5f), 62);
}

TEST(UiCanvas, SliderReadsOneAtTheTopAndZeroAtTheBottom) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(100, 100);
    c.add_button(0, 20, 10, 60, UiButton::HopperThrottle);
    c.add_button(0, 70, 10, 70, UiButton::save_load_slot(2));  // zero height
    const auto ndc_y = [](float py) { return 1.0f - 2.0f * py / 100.0f; };
    // The fraction is the distance from the bottom edge over the height, held to 0..1. Pixel 50 on
    // the track from 20 to 60 gives (60 - 50) / 40 = 0.25, while 5 and 90 lie beyond the ends and
    // give 1 and 0.
    EXPECT_EQ(c.slider_fraction(UiButton::HopperThrottle, ndc_y(5)), 1.0f);
    EXPECT_EQ(c.slider_fraction(UiButton::HopperThrottle, ndc_y(90)), 0.0f);
    EXPECT_FLOAT_EQ(*c.slider_fraction(UiButton::HopperThrottle, ndc_y(50)), 0.25f);
    // Zero height divides by 1: 0.5 px above the bottom reads 0.5.
    EXPECT_FLOAT_EQ(*c.slider_fraction(UiButton::save_load_slot(2), ndc_y(69.5f)), 0.5f);
    // An id that was not registered gives an empty result, which a caller can tell apart from a
    // real 0 at the bottom.
    EXPECT_FALSE(c.slider_fraction(UiButton::save_load_slot(1), 0));
    EXPECT_FALSE(c.slider_fraction(UiButton::MenuPlay, 0));
}

TEST(UiCanvas, ClickHighlightFadesOverItsFlash) {
    UiCanvas c = UiCanvas::cpu_only();
    c.click(UiButton::save_load_slot(1));
    EXPECT_FLOAT_EQ(c.highlight_alpha(UiButton::save_load_slot(1)), 0.4f);
    EXPECT_EQ(c.highlight_alpha(UiButton::save_load_slot(2)), 0.0f);  // other payload
    // Alpha is 0.4 times the share of the 0.14 s flash still left, so half the time gives 0.2.
    // Ticking away the other half must also clear the pressed id.
    c.flash = 0.07f;
    EXPECT_FLOAT_EQ(c.highlight_alpha(UiButton::save_load_slot(1)), 0.2f);
    c.tick(0.07f);
    EXPECT_FALSE(c.pressed);
    EXPECT_EQ(c.highlight_alpha(UiButton::save_load_slot(1)), 0.0f);
}

// Frames that draw the highlight after a click, each frame ticking before it draws.
int frames_highlighted(float dt, float* first_alpha) {
    UiCanvas c = UiCanvas::cpu_only();
    c.click(UiButton::MenuPlay);
    int frames = 0;
    for (int i = 0; i < 100; ++i) {
        c.tick(dt);
        c.begin(10, 10);
        c.highlight(0, 0, 10, 10, UiButton::MenuPlay);
        // A spent flash adds no rect, so an empty list marks a frame without highlight. If no
        // frame draws, first_alpha keeps the caller's value.
        if (c.rects.empty()) continue;
        if (frames == 0) *first_alpha = c.rects[0].color[3];
        ++frames;
    }
    return frames;
}

TEST(UiCanvas, ClickFlashesEightFramesAtSixtyHertzAndOneAtTheLongestStep) {
    float first = 0;
    // 0.14 s holds 8.4 steps of 1/60 s, so the ninth tick ends the flash before its frame draws.
    // With steps of 0.1 s the first tick leaves 0.04 s and the second leaves nothing.
    EXPECT_EQ(frames_highlighted(1.0f / 60.0f, &first), 8);
    EXPECT_NEAR(first, 0.4f * (0.14f - 1.0f / 60.0f) / 0.14f, 1e-6f);
    EXPECT_EQ(frames_highlighted(0.1f, &first), 1);
    EXPECT_NEAR(first, 0.4f * 0.04f / 0.14f, 1e-6f);
}

TEST(UiCanvas, StartsWithTheHudCollapsedAndTheCatalogueShut) {
    UiCanvas c = UiCanvas::cpu_only();
    EXPECT_TRUE(c.hud_collapsed);
    EXPECT_FALSE(c.catalogue_open);
    EXPECT_FALSE(c.pressed);
    // Room for the full rect budget is reserved at creation, so filling the list up to the limit
    // needs no reallocation.
    EXPECT_GE(c.rects.capacity(), UI_RECT_LIMIT);
}

}  // namespace
}  // namespace vesk

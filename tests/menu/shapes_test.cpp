// Rectangle counts and sizes of the shape drawers, the stepped arrow and the cockpit's touch
// reader.

#include "menu/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vesk::menu {
namespace {

// Checks the shape drawers by the rectangles they leave on a canvas that needs no GPU. Each
// drawing test makes a canvas with shapes_canvas(), calls one drawer, then reads c.rects directly
// or through pixels(), which turns them back into pixel edges. Rectangles are picked by index, so
// the order in which a drawer appends them is part of what is tested, not only the picture. The
// last two tests leave the canvas aside: they take the button cluster for a 1920 × 1080 window and
// feed touch points at its buttons to the reader.
struct Px {
    float x0, y0, x1, y1;
};

// Rectangles back in pixels of a 1000 × 1000 canvas.
std::vector<Px> pixels(const UiCanvas& c) {
    // The stored y runs upwards from −1 to 1 while pixels run downwards, so the top edge y0 comes
    // from rect[3] and the bottom edge y1 from rect[1]: rect[3] = 1 gives y0 = 0.
    std::vector<Px> out;
    for (const RectInstance& r : c.rects)
        out.push_back({(r.rect[0] + 1) / 2 * c.width, (1 - r.rect[3]) / 2 * c.height, (r.rect[2] + 1) / 2 * c.width,
                       (1 - r.rect[1]) / 2 * c.height});
    return out;
}

UiCanvas shapes_canvas() {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1000, 1000);
    return c;
}

constexpr Rgba WHITE{1, 1, 1, 1};

TEST(Shapes, EachDrawerAppendsItsCount) {
    struct Case {
        const char* name;
        void (*draw)(UiCanvas&);
        size_t count;
    };
    const Case cases[] = {
        {"corner marks", [](UiCanvas& c) { draw_corner_marks(c, 10, 10, 100, 50, 15, 3, WHITE); }, 8},
        {"cross", [](UiCanvas& c) { draw_cross(c, 10, 10, 100, 50, WHITE); }, 14},
        {"eye", [](UiCanvas& c) { draw_eye(c, 10, 10, 40, WHITE); }, 19},
        {"attitude bar", [](UiCanvas& c) { draw_attitude_bar(c, 200, 200, 30, 0.4f, WHITE); }, 15},
        {"gauge", [](UiCanvas& c) { draw_segment_gauge(c, 10, 10, 100, 10, 0.5f, WHITE); }, 9},
        {"arrow", [](UiCanvas& c) { draw_arrow_mark(c, 100, 100, 10, 1, WHITE); }, 5},
    };
    for (const Case& k : cases) {
        UiCanvas c = shapes_canvas();
        k.draw(c);
        EXPECT_EQ(c.rects.size(), k.count) << k.name;
    }
}

TEST(Shapes, EyeAtSizeTenUsesItsMinimumDotAndPupil) {
    UiCanvas c = shapes_canvas();
    draw_eye(c, 0, 0, 10, WHITE);
    const auto px = pixels(c);
    // Indices 0 to 17 are the dots of the arcs and 18 is the pupil, which together make the 19
    // counted above.
    for (size_t i = 0; i < 18; ++i) EXPECT_NEAR(px[i].x1 - px[i].x0, 1.5f, 1e-4) << i;
    EXPECT_NEAR(px[18].x1 - px[18].x0, 2.0f, 1e-4);
    // The arcs meet at the corners: first two dots coincide at (2, 5).
    EXPECT_NEAR(px[0].x0 + 0.75f, 2.0f, 1e-4);
    EXPECT_NEAR(px[0].y0, px[1].y0, 1e-4);
}

TEST(Shapes, CrossSpansItsBoxHeightShare) {
    UiCanvas c = shapes_canvas();
    draw_cross(c, 0, 0, 300, 100, WHITE);
    const auto px = pixels(c);
    // The squares are 9 px wide and 9 px apart around the box's middle, x = 150, so the cross runs
    // from 118.5 to 181.5.
    EXPECT_NEAR(px[0].x0, 150 - 3 * 9 - 4.5f, 1e-3);   // k = −3
    EXPECT_NEAR(px[13].x1, 150 + 3 * 9 + 4.5f, 1e-3);  // k = 3
}

TEST(Shapes, AttitudeBarAtZeroAngleLiesFlat) {
    UiCanvas c = shapes_canvas();
    draw_attitude_bar(c, 500, 500, 50, 0, {0, 1, 0, 1});
    const auto px = pixels(c);
    const float q = 10;  // 0.2·R
    // Index 0 comes before the dots, so dot i sits at index i + 1: dot 0 at 500 − 50 and dot 10 at
    // 500 + 50.
    EXPECT_NEAR((px[1].x0 + px[1].x1) / 2, 450, 1e-3);
    EXPECT_NEAR((px[11].x0 + px[11].x1) / 2, 550, 1e-3);
    EXPECT_EQ(c.rects[10].color, (Rgba{1.0f, 0.95f, 0.7f, 1.0f}));  // i = 9
    EXPECT_EQ(c.rects[9].color, (Rgba{0, 1, 0, 1}));                 // i = 8
    EXPECT_NEAR((px[12].x0 + px[12].x1) / 2, 450, 1e-3);               // end marker at cx − R
    EXPECT_NEAR((px[13].y0 + px[13].y1) / 2, 500 - 1.5f * q, 1e-3);
    EXPECT_NEAR((px[14].y0 + px[14].y1) / 2, 500 + 1.5f * q, 1e-3);
}

TEST(Shapes, GaugeClampsItsFillAndNanIsEmpty) {
    struct Case {
        float f;
        float fill;
    };
    // NaN needs its own case because std::clamp hands it back unchanged: each comparison with it
    // is false.
    const Case cases[] = {{1.7f, 100}, {-0.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0.25f, 25}};
    for (const Case& k : cases) {
        UiCanvas c = shapes_canvas();
        draw_segment_gauge(c, 10, 10, 100, 20, k.f, WHITE);
        // An empty gauge still appends all nine rectangles, with the fill ones at zero width, so
        // the indices below hold for each case.
        ASSERT_EQ(c.rects.size(), 9u);
        const auto px = pixels(c);
        EXPECT_NEAR(px[1].x1 - px[1].x0, k.fill, 1e-3) << k.f;
        EXPECT_NEAR(px[2].x1 - px[2].x0, k.fill, 1e-3) << k.f;
    }
}

TEST(Shapes, UpArrowBarsStepTowardsTheAnchor) {
    UiCanvas c = shapes_canvas();
    draw_arrow_mark(c, 100, 200, 10, 0, WHITE);
    const auto px = pixels(c);
    // Bar k is 3.4·(k + 1) wide, from 3.4 at the tip to 17 at the base; five bars of 2 px run from
    // y = 190 to the anchor at 200.
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(px[k].x1 - px[k].x0, 3.4f * (k + 1), 1e-3) << k;
        EXPECT_NEAR(px[k].y1 - px[k].y0, 2.0f, 1e-3) << k;
        EXPECT_NEAR(px[k].y0, 190.0f + 2 * k, 1e-3) << k;
        EXPECT_NEAR((px[k].x0 + px[k].x1) / 2, 100.0f, 1e-3) << k;
    }
}

TEST(Shapes, UnknownArrowDirectionsPointRight) {
    UiCanvas right = shapes_canvas();
    draw_arrow_mark(right, 100, 200, 10, 3, WHITE);
    for (uint8_t d : {uint8_t(7), uint8_t(255)}) {
        UiCanvas c = shapes_canvas();
        draw_arrow_mark(c, 100, 200, 10, d, WHITE);
        ASSERT_EQ(c.rects.size(), 5u);
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(c.rects[i].rect, right.rects[i].rect) << int(d);
    }
    const auto px = pixels(right);
    EXPECT_NEAR(px[0].x1, 110.0f, 1e-3);  // the tip, size away to the right
}

TEST(Shapes, CockpitClusterAtFullHd) {
    const CockpitCluster k = cockpit_cluster(1920, 1080);
    EXPECT_FLOAT_EQ(k.b, 96);
    EXPECT_NEAR(k.g, 11.52f, 1e-4);
    EXPECT_NEAR(k.r, 37.8f, 1e-4);
    EXPECT_NEAR(k.c, 75.6f, 1e-4);
    EXPECT_NEAR(k.v, 32.4f, 1e-4);
    EXPECT_NEAR(k.z, 243.0f, 1e-4);
    EXPECT_NEAR(k.h0, 77.76f, 1e-4);
}

TEST(Shapes, CockpitTouchesReadTheHeldButtons) {
    const CockpitCluster k = cockpit_cluster(1920, 1080);
    // Touches go in as −1 to 1 with y up, so pixel (960, 540) becomes (0, 0) and the top left
    // corner (−1, 1).
    const auto ndc = [](float px, float py) { return glm::vec2(px / 1920 * 2 - 1, 1 - py / 1080 * 2); };
    const glm::vec2 up = ndc(k.xc, k.yc - k.b - k.g);
    const glm::vec2 down = ndc(k.xc, k.yc + k.b + k.g);
    const glm::vec2 left = ndc(k.xc - k.b - k.g, k.yc);
    const glm::vec2 right = ndc(k.xc + k.b + k.g, k.yc);
    const glm::vec2 centre = ndc(k.xc, k.yc);
    using P = std::pair<uint8_t, uint8_t>;
    EXPECT_EQ(cockpit_touch_buttons(1920, 1080, std::vector<glm::vec2>{up}), P(1, 0));
    // The first number is vertical and the second horizontal, with 255 standing for −1 in a
    // uint8_t. Up and down held together give down, not zero.
    EXPECT_EQ(cockpit_touch_buttons(1920, 1080, std::vector<glm::vec2>{up, down}), P(255, 0));
    EXPECT_EQ(cockpit_touch_buttons(1920, 1080, std::vector<glm::vec2>{left}), P(0, 255));
    EXPECT_EQ(cockpit_touch_buttons(1920, 1080, std::vector<glm::vec2>{right, up}), P(1, 1));
    EXPECT_EQ(cockpit_touch_buttons(1920, 1080, std::vector<glm::vec2>{centre}), P(0, 0));
    EXPECT_EQ(cockpit_touch_buttons(1920, 1080, {}), P(0, 0));
}

}  // namespace
}  // namespace vesk::menu

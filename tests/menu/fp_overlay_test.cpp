// The first-person overlay: health colours and widths, the floors on a 1×1 window, the buttons
// of each layout, the stick's knob and the exit button's reach into the corner.

#include "menu/fp_overlay.h"

#include <gtest/gtest.h>

#include "canvas_probe.h"

namespace vesk::menu {
namespace {

using probe::near;

// Draws the overlay onto CPU-only canvases and reads the rectangles, buttons and text back through
// the probe helpers. Expected sizes are worked out here from the window size, so a proportion
// changed in the overlay has to change here as well. Rectangles are found by their place in the
// draw order or by exact colour, which makes both part of what the tests hold fixed.
constexpr Rgba GREEN{0.4f, 1.0f, 0.55f, 0.95f};
constexpr Rgba AMBER{1.0f, 0.85f, 0.3f, 0.95f};
constexpr Rgba RED{1.0f, 0.3f, 0.25f, 0.95f};

TEST(FpOverlay, HealthBarColourAndWidth) {
    struct Case {
        float health;
        Rgba colour;
        float share;
    };
    // The cases sit on both sides of each threshold: 0.5 is still amber and 0.25 is already red.
    // 1.5 and -0.2 show the share clamped to 0..1, and even an empty bar must emit its fill, or
    // r[6] would not exist.
    for (const Case& k : {Case{0.5f, AMBER, 0.5f}, Case{0.51f, GREEN, 0.51f}, Case{0.25f, RED, 0.25f},
                          Case{0.26f, AMBER, 0.26f}, Case{1.5f, GREEN, 1.0f}, Case{-0.2f, RED, 0.0f}}) {
        UiCanvas c = UiCanvas::cpu_only();
        draw_fp_overlay(c, 1000, 800, k.health, false, std::nullopt);
        const auto r = probe::rects(c);
        ASSERT_GE(r.size(), 7u);
        const auto& fill = r[6];  // dot, four arms, back, fill
        EXPECT_EQ(fill.color, k.colour) << k.health;
        // The full bar is 22% of the height, 176 px at 800, so half health fills 88 px. Its left
        // edge stays at 412, so it drains from the right.
        EXPECT_TRUE(near(fill.w(), 0.22f * 800 * k.share, 0.01f)) << k.health;
        EXPECT_TRUE(near(fill.x0, (1000 - 0.22f * 800) / 2));
    }
}

TEST(FpOverlay, TinyWindowKeepsItsFloors) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_fp_overlay(c, 0, 0, 1.0f, false, std::nullopt);
    EXPECT_EQ(c.width, 1.0f);
    const auto r = probe::rects(c);
    EXPECT_TRUE(near(r[0].w(), 3.0f) && near(r[0].h(), 3.0f));  // the dot
    EXPECT_TRUE(near(r[6].h(), 4.0f));                         // the bar
}

TEST(FpOverlay, ButtonsOfEachLayout) {
    UiCanvas c = UiCanvas::cpu_only();
    // Registered beforehand to show that the overlay adds to the canvas's buttons and does not
    // clear them. The second draw on the same canvas relies on this too.
    c.add_button(0, 0, 1, 1, UiButton::HudToggle);
    draw_fp_overlay(c, 1280, 720, 1.0f, false, std::nullopt);
    EXPECT_EQ(probe::button_numbers(c), (std::vector<int>{10}));
    draw_fp_overlay(c, 1280, 720, 1.0f, true, std::nullopt);
    EXPECT_EQ(probe::button_numbers(c), (std::vector<int>{10, 11, 12}));
    // Five letters take 5 × 6 - 1 = 29 font pixels. The larger size wins, 115.2 over 60.48, and
    // 80% of it gives about 3.18 px per font pixel.
    EXPECT_TRUE(probe::has_text(c, "ОГОНЬ", 0.8f * std::max(0.16f * 720, 1.4f * 43.2f) / 29, {1.0f, 0.4f, 0.3f, 0.95f}));
}

TEST(FpOverlay, ExitReachesTheCorner) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_fp_overlay(c, 1280, 720, 1.0f, true, std::nullopt);
    // A press at (W − 1, 0) in NDC.
    const float x = 2.0f * (1280 - 1) / 1280 - 1.0f;
    EXPECT_EQ(c.hit_test(x, 1.0f), static_cast<uint8_t>(UiButton::FpExit));
    UiCanvas desk = UiCanvas::cpu_only();
    draw_fp_overlay(desk, 1280, 720, 1.0f, false, std::nullopt);
    EXPECT_EQ(desk.hit_test(x, 1.0f), 137);
}

TEST(FpOverlay, StickKnobStaysOnItsCircle) {
    const float r = 0.11f * 720;
    const glm::vec2 start{300, 400};
    // A unit vector, so a drag of 2r must be cut back to exactly r, here to about (347.5, 336.6).
    const glm::vec2 dir = glm::vec2(0.6f, -0.8f);
    const glm::vec2 knob = stick_knob(start, start + 2.0f * r * dir, r);
    EXPECT_TRUE(near(knob.x, start.x + r * dir.x, 1e-3f) && near(knob.y, start.y + r * dir.y, 1e-3f));
    const glm::vec2 inside = start + 0.5f * r * dir;
    EXPECT_EQ(stick_knob(start, inside, r), inside);

    UiCanvas c = UiCanvas::cpu_only();
    draw_fp_overlay(c, 1280, 720, 1.0f, true, StickDrag{start, start + 2.0f * r * dir});
    const auto drawn = probe::first_of(c, {0.85f, 0.97f, 1.0f, 0.55f});
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(near((drawn->x0 + drawn->x1) / 2, knob.x, 1e-2f) && near((drawn->y0 + drawn->y1) / 2, knob.y, 1e-2f));
    EXPECT_TRUE(near(drawn->w(), 0.42f * r, 1e-3f));
    EXPECT_EQ(probe::count_of(c, {0.85f, 0.97f, 1.0f, 0.35f}), 24u);
}

}  // namespace
}  // namespace vesk::menu

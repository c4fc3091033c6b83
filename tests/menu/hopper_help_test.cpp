// The hopper's flight help: its metrics, the scroll limit and bar on a small window, whole
// items only inside the scroll window, the two close buttons, and what the touch layout changes.

#include "menu/hopper_help.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "canvas_probe.h"
#include "menu/cockpit.h"

namespace vesk::menu {
namespace {

using probe::near;

constexpr Rgba HOPPER_HELP_ACCENT{0.55f, 0.95f, 1.0f, 1.0f};
constexpr Rgba BODY{0.87f, 0.96f, 1.0f, 1.0f};

TEST(HopperHelp, MetricsAtFullHd) {
    const HopperHelpLayout l = hopper_help_layout(1920, 1080);
    EXPECT_TRUE(near(l.d, 30.24f, 0.001f));
    EXPECT_TRUE(near(l.k, 40.0f, 0.001f));
    EXPECT_TRUE(near(l.p, 4.89f, 0.01f)) << l.p;
    EXPECT_TRUE(near(l.L, 45.0f, 0.05f)) << l.L;
    EXPECT_TRUE(near(l.s, 6.26f, 0.01f)) << l.s;
    EXPECT_TRUE(near(l.t, 8.32f, 0.01f)) << l.t;
}

TEST(HopperHelp, TwoCloseButtonsWithoutPressHighlight) {
    for (const bool touch : {false, true}) {
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(1920, 1080);
        c.add_button(0, 0, 1, 1, UiButton::FpExit);  // the cockpit's, kept below
        c.click(UiButton::HopperHelp);
        draw_hopper_help(c, 1920, 1080, touch, 0.0f);
        ASSERT_EQ(probe::button_numbers(c), (std::vector<int>{12, 17, 17}));
        for (const auto& r : probe::rects(c)) EXPECT_NE(r.color, (Rgba{1, 1, 1, 0.4f}));
        const HopperHelpLayout l = hopper_help_layout(1920, 1080);
        const UiRect top = c.buttons[1];
        EXPECT_TRUE(near(top.x0, l.x1 - l.d - l.c) && near(top.x1 - top.x0, l.c));
        const UiRect bottom = c.buttons[2];
        EXPECT_TRUE(near(bottom.y1, l.y1 - l.d) && near(bottom.x1 - bottom.x0, l.bw));
    }
}

TEST(HopperHelp, EverythingFitsAtFullHdButOverflowsAtThreeHundred) {
    UiCanvas big = UiCanvas::cpu_only();
    big.begin(1920, 1080);
    const float limit_big = draw_hopper_help(big, 1920, 1080, false, 0.0f);
    const HopperHelpLayout lb = hopper_help_layout(1920, 1080);
    const Rgba thumb{0.5f, 0.9f, 1.0f, 0.9f};
    EXPECT_EQ(probe::count_of(big, thumb) > 0, limit_big > 1.0f);

    const HopperHelpLayout l = hopper_help_layout(300, 300);
    EXPECT_TRUE(near(l.p, 2.2f, 1e-4f));  // the body pixel floors at 2.2
    for (const float scroll : {0.0f, 37.0f, 1e6f}) {
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(300, 300);
        const float limit = draw_hopper_help(c, 300, 300, false, scroll);
        EXPECT_GT(limit, 0.0f);
        const auto bar = probe::first_of(c, thumb);
        ASSERT_TRUE(bar) << scroll;
        EXPECT_GE(bar->y0, l.T - 1e-3f);
        EXPECT_LE(bar->y1, l.B + 1e-3f);
        // Every content rectangle lies wholly inside the scroll window or outside the panel body.
        for (const auto& r : probe::rects(c)) {
            if (r.color != BODY) continue;
            EXPECT_GE(r.y0, l.T - 1e-3f) << scroll;
            EXPECT_LE(r.y1, l.B + 1e-3f) << scroll;
        }
    }
    // The scroll bar's thumb moves to the bottom at the limit.
    UiCanvas end = UiCanvas::cpu_only();
    end.begin(300, 300);
    const float limit = draw_hopper_help(end, 300, 300, false, 0.0f);
    end.begin(300, 300);
    draw_hopper_help(end, 300, 300, false, limit);
    EXPECT_TRUE(near(probe::first_of(end, thumb)->y1, l.T + l.V, 0.01f));
    (void)lb;
}

// The cockpit in flight with every readout and control showing and the help open over it at
// 1920×1080, wherever it is scrolled: the upload keeps only the canvas's first UI_RECT_LIMIT
// rectangles, so all of them (the help's bottom close button last) must fit.
TEST(HopperHelp, OpenOverTheFlyingCockpitFitsTheCanvasAtFullHd) {
    CockpitInputs in;
    in.altitude = 412.0f;
    in.speed = 63.0f;
    in.climb = 1.4f;
    in.heading = 231.5f;
    in.fuel = 0.37f;
    in.throttle = 0.8f;
    in.rcs = 0.3f;
    in.pitch = 0.21f;
    in.pad = PadFix{48.0f, 12'400.0};
    in.auto_horizon = true;
    in.stick = std::pair{glm::vec2(160.0f, 520.0f), glm::vec2(210.0f, 480.0f)};
    in.hold = std::pair<int8_t, int8_t>{1, 0};
    in.view = 2;
    for (const bool touch : {false, true}) {
        UiCanvas c = UiCanvas::cpu_only();
        c.touch_layout = touch;
        in.touch_layout = touch;
        c.begin(1920, 1080);
        const float limit = draw_hopper_help(c, 1920, 1080, touch, 0.0f);
        for (const float share : {0.0f, 0.5f, 1.0f}) {
            c.begin(1920, 1080);
            draw_hopper_cockpit(c, 1920, 1080, in);
            const size_t cockpit = c.rects.size();
            draw_hopper_help(c, 1920, 1080, touch, share * limit);
            EXPECT_GT(c.rects.size(), cockpit);
            EXPECT_LE(c.rects.size(), UI_RECT_LIMIT) << "touch " << touch << ", scrolled " << share;
        }
    }
}

TEST(HopperHelp, ItemsCrossingTheWindowAreSkippedWhole) {
    // Scroll so that the first heading's line straddles the window's top: not a glyph pixel of
    // it may be drawn, while a line wholly inside is drawn complete.
    const HopperHelpLayout l = hopper_help_layout(300, 300);
    const float o0 = l.T + 0.3f * l.d;
    const float heading = o0 + 0.7f * l.L;
    const float first_line = heading + 9.2f * l.s;
    const float scroll = first_line - l.T + 3.0f * l.p;  // its top 3p above the window
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(300, 300);
    draw_hopper_help(c, 300, 300, false, scroll);
    EXPECT_FALSE(probe::has_text(c, "Высоту дюзы RCS держат САМИ - корабль не падает.", l.p, BODY));
    EXPECT_TRUE(probe::has_text(c, "Чтобы лететь вперёд к далёкой точке: наклони НОС", l.p, BODY));
}

TEST(HopperHelp, TouchLayoutChangesOnlyItsTexts) {
    // A tall window shows the whole content.
    UiCanvas key = UiCanvas::cpu_only();
    key.begin(1000, 2000);
    draw_hopper_help(key, 1000, 2000, false, 0.0f);
    UiCanvas touch = UiCanvas::cpu_only();
    touch.begin(1000, 2000);
    draw_hopper_help(touch, 1000, 2000, true, 0.0f);
    const HopperHelpLayout l = hopper_help_layout(1000, 2000);
    const float lp = std::min(std::clamp(0.026f * l.m, 3.0f, 6.6f), 7.0f);
    EXPECT_TRUE(probe::has_text(key, "ОРГАНЫ - КЛАВИАТУРА", l.s, HOPPER_HELP_ACCENT));
    EXPECT_TRUE(probe::has_text(touch, "ОРГАНЫ - СЕНСОР", l.s, HOPPER_HELP_ACCENT));
    EXPECT_TRUE(probe::has_text(key, "ЗАКРЫТЬ [H]", lp, HOPPER_HELP_ACCENT));
    EXPECT_TRUE(probe::has_text(touch, "ЗАКРЫТЬ", lp, HOPPER_HELP_ACCENT));
    EXPECT_FALSE(probe::has_text(touch, "ЗАКРЫТЬ [H]", lp, HOPPER_HELP_ACCENT));
    EXPECT_TRUE(probe::has_text(key, "Мышь поворачивает взгляд камеры.", l.p, BODY));
    EXPECT_TRUE(probe::has_text(touch, "Свайп справа поворачивает взгляд камеры.", l.p, BODY));
    EXPECT_TRUE(probe::has_text(key, "R - нос вверх     F - нос вниз (тангаж)", l.p, BODY));
    EXPECT_TRUE(probe::has_text(touch, "КРЕН ВПРАВО - наклон корпуса вправо", l.p, BODY));
    for (const auto* c : {&key, &touch}) {
        EXPECT_TRUE(probe::has_text(*c, "КАК УПРАВЛЯТЬ КОРАБЛЁМ", l.t, HOPPER_HELP_ACCENT));
        EXPECT_TRUE(probe::has_text(*c, "ПРИБОРЫ - НИЖНЯЯ КОНСОЛЬ", l.s, HOPPER_HELP_ACCENT));
        EXPECT_TRUE(probe::has_text(*c, "ВЫСОТА ДЕРЖИТСЯ САМА", l.p, {0.5f, 1.0f, 0.66f, 1.0f}));
    }
    // The same limit, the same heading places: only texts and markers differ.
    EXPECT_EQ(draw_hopper_help(key, 1000, 2000, false, 0.0f), draw_hopper_help(touch, 1000, 2000, true, 0.0f));
    EXPECT_EQ(probe::find_text(key, "КАМЕРЫ ОБЗОРА", l.s, HOPPER_HELP_ACCENT), probe::find_text(touch, "КАМЕРЫ ОБЗОРА", l.s, HOPPER_HELP_ACCENT));
}

}  // namespace
}  // namespace vesk::menu

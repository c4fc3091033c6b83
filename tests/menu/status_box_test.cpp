// The status box: its size and place from the window, the catalogue it moves above, its two
// colour sets; and the loading screen's rectangles and percentage.

#include "menu/status_box.h"

#include <gtest/gtest.h>

#include "canvas_probe.h"
#include "hud/game_hud.h"
#include "menu/catalogue_rows.h"
#include "menu/loading_screen.h"
#include "menu/utf8.h"

namespace vesk::menu {
namespace {

using probe::near;

// Checks the status box and the loading screen on canvases without a GPU, by comparing the
// rectangles they append with sizes worked out from the window. draw_toast appends the box fill
// first, then four border strips, then the glyphs, and the tests rely on those indices. The
// catalogue test draws the real HUD catalogue on a second canvas, so the box is measured against
// what the player sees and not only against the layout function. The loading screen is read the
// same way: background, frame, track, fill, then digits.
TEST(StatusBox, TwentyCharactersAtFullHd) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1920, 1080);
    draw_toast(c, 1920, 1080, "ABCDEFGHIJKLMNOPQRST", true);
    const auto r = probe::rects(c);
    ASSERT_GE(r.size(), 5u);
    EXPECT_TRUE(near(r[0].w(), 2 * 20.571f + 119 * 5.1429f, 0.05f)) << r[0].w();
    EXPECT_TRUE(near(r[0].w(), 653.0f, 0.5f));
    EXPECT_TRUE(near(r[0].h(), 60.69f, 0.05f)) << r[0].h();
    EXPECT_TRUE(near(r[0].y0, 885.6f, 0.01f));
    EXPECT_TRUE(near(r[0].x0, (1920 - r[0].w()) / 2));
    const float p = 1080.0f / 30 / 7;
    EXPECT_TRUE(near(p, 5.14f, 0.01f));
    const auto at = probe::find_text(c, "ABCDEFGHIJKLMNOPQRST", p, {0.7f, 1.0f, 0.78f, 1.0f});
    ASSERT_TRUE(at);
    EXPECT_TRUE(near(at->x, r[0].x0 + 4 * p, 0.05f));
    EXPECT_TRUE(near(at->y, r[0].y0 + 2.4f * p, 0.05f));
    EXPECT_TRUE(c.buttons.empty());
}

TEST(StatusBox, EmptyTextKeepsTheBoxAndNothingBeneathIsEmptied) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(800, 600);
    c.rect(0, 0, 10, 10, {1, 1, 1, 1});
    c.add_button(0, 0, 10, 10, UiButton::HudToggle);
    draw_toast(c, 800, 600, "", false);
    // 600 / 30 / 7 is about 2.857, above the floor of 2. With no characters the width 8·p + (6·n −
    // 1)·p comes to 7·p, that is 20 px.
    const float p = std::max(600.0f / 30 / 7, 2.0f);
    // One rectangle was there before the call; the box adds its fill and four borders and no
    // glyphs. The box is therefore at index 1 here, not 0.
    ASSERT_EQ(c.rects.size(), 1u + 5u);
    EXPECT_EQ(c.buttons.size(), 1u);
    const auto box = probe::px(c, c.rects[1]);
    EXPECT_TRUE(near(box.w(), 8 * p - p, 0.01f));
}

TEST(StatusBox, OkAndErrorColours) {
    struct Case {
        bool ok;
        Rgba fill, border;
    };
    for (const Case& k : {Case{true, {0.04f, 0.16f, 0.07f, 0.82f}, {0.3f, 1.0f, 0.45f, 1}},
                          Case{false, {0.2f, 0.04f, 0.04f, 0.88f}, {1.0f, 0.35f, 0.3f, 1}}}) {
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(640, 480);
        draw_toast(c, 640, 480, "X", k.ok);
        const auto r = probe::rects(c);
        ASSERT_GE(r.size(), 6u);
        EXPECT_EQ(r[0].color, k.fill);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(r[i].color, k.border) << i;
        // At 480 high the border is 1.44 px; the floor of 1 px takes over in windows lower than
        // about 333 px.
        EXPECT_TRUE(near(r[1].h(), std::max(0.003f * 480, 1.0f)));
        EXPECT_EQ(r[5].color, (k.ok ? Rgba{0.7f, 1.0f, 0.78f, 1} : Rgba{1.0f, 0.72f, 0.66f, 1}));
    }
}

// The screenshot notice with its path is about 1,480 px long at 1280 × 800: it is drawn smaller,
// its box an inset from each edge; the box keeps its height and the text stays centred in it.
TEST(StatusBox, ALineWiderThanTheScreenShrinksToFitInsideIt) {
    const std::string text = "СКРИНШОТ: /home/player/games/vesk/screenshots/tessarin_1766052000000.png";
    // Counted in characters, not bytes: each Cyrillic letter takes two bytes in UTF-8, so
    // text.size() would make the expected line too long.
    const float n = static_cast<float>(char_count(text));
    for (const auto& [w, h] : {std::pair{1280u, 800u}, std::pair{640u, 400u}}) {
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(w, h);
        draw_toast(c, w, h, text, true);
        const float W = static_cast<float>(w);
        // At 400 high, 400 / 30 / 7 is about 1.9, so the floor of 2 applies and d becomes 8.
        const float p = std::max(static_cast<float>(h) / 30 / 7, 2.0f);
        const float d = 4 * p;
        // Makes sure the line really overflows at its normal size; otherwise the checks below
        // would not reach the shrinking at all.
        ASSERT_GT(2 * d + (6 * n - 1) * p, W) << w;
        // One d is kept outside the box and one inside it on each side, hence 4·d. At 640 × 400
        // this gives (640 − 32) / 431, about 1.41, so the shrunken text may go under the floor of
        // 2 that p keeps.
        const float tp = (W - 4 * d) / (6 * n - 1);
        const auto r = probe::rects(c);
        ASSERT_GE(r.size(), 6u);
        EXPECT_TRUE(near(r[0].x0, d, 0.05f)) << w;
        EXPECT_TRUE(near(r[0].x1, W - d, 0.05f)) << w;
        EXPECT_TRUE(near(r[0].h(), 1.2f * d + 7 * p, 0.05f)) << w;
        for (const auto& k : r) {
            EXPECT_GE(k.x0, 0.0f) << w;
            EXPECT_LE(k.x1, W) << w;
        }
        const auto at = probe::find_text(c, text, tp, {0.7f, 1.0f, 0.78f, 1.0f});
        ASSERT_TRUE(at) << w;
        EXPECT_TRUE(near(at->x, 2 * d, 0.05f)) << w;
        // Compares the middles of the seven glyph rows: the shrunken line is centred where a
        // full-size line would be, so its top sits lower.
        EXPECT_TRUE(near(at->y + 3.5f * tp, r[0].y0 + 0.6f * d + 3.5f * p, 0.05f)) << w;
    }
}

// The catalogue's top as the HUD draws it: the top of its first tile.
float drawn_catalogue_top(uint32_t w, uint32_t h, float scale) {
    UiCanvas hud = UiCanvas::cpu_only();
    hud.begin(w, h);
    hud.ui_scale = scale;
    hud::draw_build_catalogue(hud, hud::hud_metrics(w, h, scale));
    const auto tile = probe::button(hud, UiButton::BuildMainBase);
    // A function that returns a value can't use ASSERT_TRUE, so a missing tile is reported here
    // and the caller goes on with 0.
    EXPECT_TRUE(tile);
    return tile ? tile->y0 : 0.0f;
}

TEST(StatusBox, MovesAboveTheOpenCatalogueButNeverBelowItsPlace) {
    struct Case {
        uint32_t w, h;
        float scale;
    };
    for (const Case& k : {Case{1280, 720, 1.0f}, Case{1920, 1080, 1.4f}, Case{720, 1280, 1.0f}, Case{400, 300, 2.0f},
                         Case{640, 400, 1.0f}, Case{800, 600, 1.0f}}) {
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(k.w, k.h);
        c.ui_scale = k.scale;
        c.catalogue_open = true;
        draw_toast(c, k.w, k.h, "КАТАЛОГ", true);
        const auto box = probe::px(c, c.rects[0]);
        const float H = static_cast<float>(k.h);
        // The margin is 1.2% of the shorter side, so it follows the width in the upright 720 ×
        // 1280 case.
        const float e = 0.012f * std::min<float>(k.w, k.h);
        const float top = drawn_catalogue_top(k.w, k.h, k.scale);
        // Compared exactly: the layout function must give the very number the HUD draws with, or
        // the box and the catalogue could drift apart.
        EXPECT_EQ(catalogue_layout(static_cast<float>(k.w), H, k.scale).top, top) << k.w << "x" << k.h;
        // y grows downwards, so min picks the higher place: half a margin above the catalogue, or
        // the usual place at 0.82·H if that is already clear of it.
        EXPECT_TRUE(near(box.y1, std::min(top - 0.5f * e, 0.82f * H + box.h()), 0.02f)) << k.w << "x" << k.h;
        EXPECT_LE(box.y0, 0.82f * H + 1e-3f);
    }
    // 1280×720 at scale 1: the box ends exactly half a margin above the catalogue.
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1280, 720);
    c.catalogue_open = true;
    draw_toast(c, 1280, 720, "X", true);
    EXPECT_TRUE(near(probe::px(c, c.rects[0]).y1, drawn_catalogue_top(1280, 720, 1.0f) - 0.5f * 0.012f * 720, 0.02f));
}

TEST(LoadingScreen, ProgressBarAndDigits) {
    struct Case {
        float progress;
        uint32_t percent;
        float fill;  // share of the track
    };
    for (const Case& k : {Case{0.5f, 50, 0.5f}, Case{1.7f, 100, 1.0f}, Case{-1.0f, 0, 0.0f}, Case{0.08f, 8, 0.08f}}) {
        UiCanvas c = UiCanvas::cpu_only();
        c.add_button(0, 0, 5, 5, UiButton::MenuPlay);
        // No begin() comes first: the call sets the canvas size itself, which the width and height
        // checks below depend on.
        layout_loading_screen(c, 1920, 1080, k.progress);
        EXPECT_EQ(loading_percent(k.progress), k.percent);
        EXPECT_EQ(c.buttons.size(), 1u);  // the button list is left alone
        const auto r = probe::rects(c);
        // The fill is appended even at zero width, as for −1, so the digits start at index 4 in
        // each case.
        ASSERT_GE(r.size(), 4u);
        EXPECT_EQ(r[0].color, (Rgba{0.04f, 0.03f, 0.06f, 1}));
        EXPECT_TRUE(near(r[0].w(), 1920) && near(r[0].h(), 1080));
        const float bh = 0.025f * 1080;
        const float b = std::max(0.004f * 1080, 2.0f);
        // The track is 0.6 of the width, 384 to 1536, starting at half the height; the frame goes
        // b = 4.32 px beyond it.
        EXPECT_TRUE(near(r[1].x0, 384 - b) && near(r[1].y0, 540 - b) && near(r[1].y1, 540 + bh + b));
        EXPECT_TRUE(near(r[2].x0, 384) && near(r[2].x1, 1536) && near(r[2].h(), bh));
        EXPECT_EQ(r[3].color, (Rgba{0.95f, 0.5f, 0.2f, 1}));
        EXPECT_TRUE(near(r[3].w(), 1152 * k.fill, 0.05f)) << k.progress;
        // Digits: P = 5 (5.4 rounded), white, from 0.5·W − 2·c·P, 9·P above the bar.
        UiCanvas ref = UiCanvas::cpu_only();
        ref.begin(1920, 1080);
        const float n = k.percent < 10 ? 1.0f : k.percent <= 99 ? 2.0f : 3.0f;
        // The start moves left by 2·P for each digit: 50 begins at 960 − 20 = 940 and 100 at 930,
        // both at y = 495.
        draw_all_digits(ref, k.percent, 960 - 2 * n * 5, 540 - 45, 5, {1, 1, 1, 1});
        ASSERT_EQ(c.rects.size(), 4 + ref.rects.size());
        for (size_t i = 0; i < ref.rects.size(); ++i) EXPECT_EQ(c.rects[4 + i].rect, ref.rects[i].rect) << i;
    }
    UiCanvas small = UiCanvas::cpu_only();
    layout_loading_screen(small, 200, 100, 0.5f);
    const auto digit = probe::rects(small).back();
    EXPECT_TRUE(near(digit.w(), 3.0f));  // the digit pixel never drops under 3
}

}  // namespace
}  // namespace vesk::menu

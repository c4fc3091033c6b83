// Resource readouts: digit counting, one fit factor for both rows, the opponent's row never
// over the player's, the right limit moved by a selection, the ping line and its colours.

#include "hud/resource_readouts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_rects.h"

namespace vesk::hud {
namespace {

// Feeds fixed resource figures for two sides into draw_resource_readouts on a CPU-only canvas and
// checks the layout it returns, or the rectangles it leaves on the canvas. sides() supplies the
// shared inputs, which a test then changes through has_selection, ping_ms or network_match. Each
// canvas gets begin() with the same window size that hud_metrics was given, so the expected
// positions can be built from the metrics k.
HudInputs sides() {
    HudInputs in;
    in.player = {"ИГРОК", 340.0f, 100.0f, 150.0f, 25.0f, 40.0f, 7};
    in.opponent = {"ПРОТИВНИК", 220.0f, 60.0f, 90.0f, 0.0f, 5.0f, 3};
    return in;
}

TEST(ResourceReadouts, DigitCount) {
    // Pairs on both sides of a power of ten (9 and 10, 999 and 1000) catch an off-by-one, and zero
    // must still take one digit.
    for (const auto& [v, n] : {std::pair{1000u, 4u}, {999u, 3u}, {0u, 1u}, {9u, 1u}, {10u, 2u}, {123456u, 6u}})
        EXPECT_EQ(readout_digits(v), n) << v;
}

TEST(ResourceReadouts, WideWindowKeepsNaturalSizeAndSelectionMovesTheRightLimit) {
    const HudMetrics k = hud_metrics(1920, 1080, 1.0f);
    HudInputs in = sides();
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1920, 1080);
    const ReadoutLayout free = draw_resource_readouts(c, k, in);
    EXPECT_FLOAT_EQ(free.k, 1.0f);
    EXPECT_FLOAT_EQ(free.R, 1920.0f - k.b - 1.5f * k.m);
    EXPECT_FLOAT_EQ(free.xp, 1.5f * k.m + k.b);
    EXPECT_FLOAT_EQ(free.xo, free.R - free.wo);
    in.has_selection = true;
    const ReadoutLayout sel = draw_resource_readouts(c, k, in);
    // Compared with free.R, the limit moves left by one more k.b and one more k.m.
    EXPECT_FLOAT_EQ(sel.R, 1920.0f - 2.0f * k.b - 2.5f * k.m);
}

TEST(ResourceReadouts, NarrowWindowShrinksBothRowsByOneFactor) {
    for (uint32_t w : {500u, 300u, 120u}) {
        const HudMetrics k = hud_metrics(w, 400, 1.0f);
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(w, 400);
        const HudInputs in = sides();
        const ReadoutLayout l = draw_resource_readouts(c, k, in);
        EXPECT_LT(l.k, 1.0f) << w;
        // p is the size before shrinking, floored at 2. Both row widths below must equal their
        // natural width at this p times the same l.k.
        const float p = std::max(2.0f, 0.44f * k.b / 7.0f);
        EXPECT_NEAR(l.wp, l.k * readout_row_width(side_stat_entries(in.player, true), p, k.b), 1e-3f) << w;
        EXPECT_NEAR(l.wo, l.k * readout_row_width(side_stat_entries(in.opponent, false), p, k.b), 1e-3f) << w;
        EXPECT_GE(l.xo, l.xp + l.wp + k.m - 1e-3f) << w;
    }
}

TEST(ResourceReadouts, PingLineOnlyInANetworkMatch) {
    EXPECT_EQ(ping_colour(79), (Rgba{0.55f, 1.0f, 0.65f, 1.0f}));
    EXPECT_EQ(ping_colour(80), (Rgba{1.0f, 0.9f, 0.4f, 1.0f}));
    EXPECT_EQ(ping_colour(149), (Rgba{1.0f, 0.9f, 0.4f, 1.0f}));
    EXPECT_EQ(ping_colour(150), (Rgba{1.0f, 0.45f, 0.4f, 1.0f}));

    const HudMetrics k = hud_metrics(1280, 720, 1.0f);
    HudInputs in = sides();
    // The ping is set before the first draw, so the off canvas shows that a value alone draws no
    // line.
    in.ping_ms = 42;
    UiCanvas off = UiCanvas::cpu_only();
    off.begin(1280, 720);
    draw_resource_readouts(off, k, in);
    in.network_match = true;
    UiCanvas on = UiCanvas::cpu_only();
    on.begin(1280, 720);
    const ReadoutLayout l = draw_resource_readouts(on, k, in);
    ASSERT_GT(on.rects.size(), off.rects.size());
    // The two canvases differ just by network_match, so the first extra rectangle, at index
    // off.rects.size(), is the ping box.
    const test::PixelRect box = test::pixels(on, on.rects[off.rects.size()]);
    const float p = std::max(2.0f, 0.44f * k.b / 7.0f);
    const float line = std::max(1.0f, 0.0025f * k.S);
    const float yp = k.m + k.b + 7.0f * std::max(2.0f, 0.85f * p) + 4.0f * line;
    for (const RectInstance& r : off.rects) EXPECT_GT(std::abs(test::pixels(off, r).y0 - yp), 1e-3f);
    EXPECT_NEAR(box.x0, l.xp, 1e-3f);
    EXPECT_NEAR(box.y0, yp, 1e-3f);
    EXPECT_NEAR(box.h(), 0.7f * k.b, 1e-3f);
    const float q = 0.9f * p;
    // Seven characters take 6 cells each, less the gap after the last: 41 cells of q, plus 0.3·k.b
    // of padding on each side.
    EXPECT_NEAR(box.w(), 2.0f * 0.3f * k.b + (7 * 6 - 1) * q, 1e-3f);  // "ПИНГ 42"
    // Every rectangle after the box is the text, in the ping's colour.
    for (size_t i = off.rects.size() + 1; i < on.rects.size(); ++i)
        EXPECT_EQ(on.rects[i].color, ping_colour(42));
}

}  // namespace
}  // namespace vesk::hud

// The selection panel: sizes, the fitting order (text unit, description lines, buttons),
// whole rows cut above the bottom part, the button rows and the stepper slots, gauges.

#include "hud/panel_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_rects.h"
#include "menu/font.h"

namespace vesk::hud {
namespace {

using test::pixel_rects;
using test::PixelRect;

constexpr Rgba ACCENT{0.45f, 0.8f, 0.98f, 1.0f};
const char* LONG_TEXT = "ОДИН ДВА ТРИ ЧЕТЫРЕ ПЯТЬ ШЕСТЬ СЕМЬ ВОСЕМЬ ДЕВЯТЬ ДЕСЯТЬ ОДИННАДЦАТЬ ДВЕНАДЦАТЬ ТРИНАДЦАТЬ";

// A panel without sections, gauges, steppers or actions, so its bottom part has no height. The
// default description is short enough for one line, and tests add only what they examine.
SelectionPanel bare(std::string description = "КОРОТКО") {
    SelectionPanel p;
    p.title = "Склад";
    p.description = std::move(description);
    p.accent = ACCENT;
    p.icon = 4;
    return p;
}

// The canvas is ready for drawing and for clicks; the scale is set before begin.
UiCanvas canvas(uint32_t w, uint32_t h, float scale) {
    UiCanvas c = UiCanvas::cpu_only();
    c.ui_scale = scale;
    c.begin(w, h);
    return c;
}

TEST(PanelLayout, BigScaleKeepsTwoDescriptionLinesWithEllipsis) {
    const HudMetrics k = hud_metrics(1920, 1080, 1.2f);
    const PanelLayout l = panel_layout(bare(LONG_TEXT), k, 1.2f);
    // Without at least four wrapped lines there would be nothing to drop, and the ellipsis check
    // below would prove nothing.
    ASSERT_GE(menu::wrap_words(LONG_TEXT, l.t, l.IW).size(), 4u);
    // The panel was not shrunk to fit the window here, so the limit of two lines does not come
    // from the fitting steps.
    ASSERT_FALSE(l.fitted);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_TRUE(l.lines[1].ends_with("..."));
    EXPECT_FALSE(l.lines[0].ends_with("..."));
}

TEST(PanelLayout, BarePanelHasTitleDescriptionAndNoBottomPart) {
    for (const auto& [w, h, s] : {std::tuple{1920u, 1080u, 1.0f}, {1280u, 720u, 1.2f}, {800u, 600u, 1.0f}}) {
        const HudMetrics k = hud_metrics(w, h, s);
        const PanelLayout l = panel_layout(bare(), k, s);
        const float n = static_cast<float>(l.lines.size());
        EXPECT_EQ(l.lines.size(), 1u);
        // The text part is the top padding p, the header a, 9·t for each description line and a
        // gap of 2·u. With nothing below it, the panel ends one more padding further down.
        EXPECT_FLOAT_EQ(l.T, l.p + l.a + n * 9.0f * l.t + 2.0f * l.u);
        EXPECT_EQ(l.Q, 0.0f);
        EXPECT_FLOAT_EQ(l.Hp, l.T + l.p);
        EXPECT_FLOAT_EQ(l.x0, k.W - l.P - 0.02f * k.S);
    }
    // 1920×1080 at scale 1: P = 0.4·1080, u = 0.78·min(P/32, IW/102).
    const PanelLayout l = panel_layout(bare(), hud_metrics(1920, 1080, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(l.P, 432.0f);
    // 432 / 32 = 13.5 and 388.8 / 102 ≈ 3.81, so the inner width decides and u ≈ 2.97.
    EXPECT_FLOAT_EQ(l.u, 0.78f * std::min(432.0f / 32.0f, 388.8f / 102.0f));
}

// Far more content than a short window can hold: eight sections of five rows, a gauge, two
// steppers and three actions. The steppers bring two buttons each, which makes seven buttons with
// the actions.
SelectionPanel tall() {
    SelectionPanel p = bare(LONG_TEXT);
    for (int s = 0; s < 8; ++s) {
        PanelSection sec{"РАЗДЕЛ", {}};
        for (int r = 0; r < 5; ++r) sec.rows.push_back({"СТРОКА", "123", {1, 1, 1, 1}, uint8_t{1}});
        p.sections.push_back(sec);
    }
    p.gauges_heading = "БАКИ";
    p.gauges = {{"ВОДА", {0.45f, 0.75f, 1.0f, 1.0f}, 5.0f, 10.0f}};
    p.steppers = {{"ТЕССАРИН НА ДОБЫЧЕ", "3", ACCENT, UiButton::ExtractorWorkerSub, UiButton::ExtractorWorkerAdd},
                  {"НОСИЛЬЩИКИ ЦЕХА", "1", ACCENT, UiButton::WorkshopWorkerSub, UiButton::WorkshopWorkerAdd}};
    p.actions = {{"СНЕСТИ", UiButton::Demolish, {1.0f, 0.5f, 0.4f, 1.0f}},
                 {"ТОЧКА СПАВНА", UiButton::FactoryRallySet, {0.8f, 0.5f, 1.0f, 1.0f}},
                 {"УБРАТЬ ТОЧКУ", UiButton::FactoryRallyClear, {1.0f, 0.6f, 0.5f, 1.0f}}};
    return p;
}

TEST(PanelLayout, TallPanelOnShortWindowShrinksInOrderAndCutsWholeRows) {
    for (const auto& [w, h] : {std::pair{1280u, 320u}, {1280u, 200u}, {900u, 480u}}) {
        const HudMetrics k = hud_metrics(w, h, 1.0f);
        const SelectionPanel p = tall();
        const PanelLayout l = panel_layout(p, k, 1.0f);
        EXPECT_TRUE(l.fitted);
        // Each fitting step has its own floor: the text unit may fall to 0.35 of its start value,
        // the description to one line and the button height to 0.7 of its start value.
        EXPECT_GE(l.u, 0.35f * l.u0 - 1e-4f);
        EXPECT_LT(l.u, l.u0);
        EXPECT_GE(l.lines.size(), 1u);
        EXPECT_GE(l.hb, 0.7f * l.hb0 - 1e-4f);
        EXPECT_LE(l.h, l.F + 1e-3f);

        UiCanvas c = canvas(w, h, 1.0f);
        draw_selection_panel(c, k, p);
        // The bottom part is always drawn: both steppers and all three actions.
        EXPECT_EQ(c.buttons.size(), 7u) << w << "x" << h;
        // L is the upper edge of the bottom part, so rows of the sections can never lie under a
        // button.
        for (const UiRect& b : c.buttons) EXPECT_GE(b.y0, l.L - 1e-3f);
        // Cut rows leave nothing outside the panel (when the bottom part fits in it at all).
        if (l.Q + l.p > l.h) continue;
        const std::vector<PixelRect> r = pixel_rects(c);
        for (const PixelRect& x : r) {
            EXPECT_GE(x.y0, l.y0 - 1e-3f);
            EXPECT_LE(x.y1, l.y0 + l.h + 1e-2f);
        }
    }
}

// Actions fill rows in pairs, and an odd last one takes the whole inner width. Three actions
// therefore need two rows, and Q counts a gap above each row and one more below the last.
TEST(PanelLayout, ThreeActionsMakeTwoHalvesAndOneFullRow) {
    SelectionPanel p = bare();
    p.actions = tall().actions;
    const HudMetrics k = hud_metrics(1920, 1080, 1.0f);
    const PanelLayout l = panel_layout(p, k, 1.0f);
    UiCanvas c = canvas(1920, 1080, 1.0f);
    draw_selection_panel(c, k, p);
    ASSERT_EQ(c.buttons.size(), 3u);
    // Two halves and the gap between them make up the inner width IW.
    const float half = (l.IW - l.g) / 2.0f;
    const float left = l.x0 + l.p;
    EXPECT_NEAR(c.buttons[0].x0, left, 1e-3f);
    EXPECT_NEAR(c.buttons[0].x1 - c.buttons[0].x0, half, 1e-3f);
    EXPECT_NEAR(c.buttons[1].x0, left + half + l.g, 1e-3f);
    EXPECT_NEAR(c.buttons[1].x1 - c.buttons[1].x0, half, 1e-3f);
    EXPECT_NEAR(c.buttons[2].x0, left, 1e-3f);
    EXPECT_NEAR(c.buttons[2].x1 - c.buttons[2].x0, l.IW, 1e-3f);
    EXPECT_NEAR(c.buttons[0].y0, l.L + l.g, 1e-3f);
    EXPECT_NEAR(c.buttons[2].y0 - c.buttons[0].y0, l.hb + l.g, 1e-3f);
    EXPECT_NEAR(c.buttons[0].y1 - c.buttons[0].y0, l.hb, 1e-3f);
    EXPECT_EQ(c.buttons[2].id, UiButton(UiButton::FactoryRallyClear));
    EXPECT_FLOAT_EQ(l.Q, 2.0f * (l.hb + l.g) + l.g);
}

TEST(PanelLayout, StepperSlotsStopAtTheFirstMissingButton) {
    struct Case {
        std::optional<UiButton> minus, plus;
        std::vector<UiButton> want;
    };
    // The slots are taken in the order minus, plus, and the first empty one ends the row. A
    // stepper with only a plus therefore registers nothing, while one with only a minus keeps that
    // button.
    const Case cases[] = {
        {UiButton::ExtractorWorkerSub, UiButton::ExtractorWorkerAdd, {UiButton::ExtractorWorkerSub, UiButton::ExtractorWorkerAdd}},
        {std::nullopt, UiButton::ExtractorWorkerAdd, {}},
        {UiButton::ExtractorWorkerSub, std::nullopt, {UiButton::ExtractorWorkerSub}},
    };
    const HudMetrics k = hud_metrics(1280, 720, 1.0f);
    for (const Case& cs : cases) {
        SelectionPanel p = bare();
        p.steppers = {{"ТЕССАРИН НА ДОБЫЧЕ", "0", ACCENT, cs.minus, cs.plus}};
        UiCanvas c = canvas(1280, 720, 1.0f);
        draw_selection_panel(c, k, p);
        ASSERT_EQ(c.buttons.size(), cs.want.size());
        for (size_t i = 0; i < cs.want.size(); ++i) EXPECT_EQ(c.buttons[i].id, cs.want[i]);
        if (cs.want.size() == 2) {
            const PanelLayout l = panel_layout(p, k, 1.0f);
            // The buttons are square-sided up to 0.34 of the inner width, which leaves room
            // between them for the value. They sit 8.5·u below the gap, under the label.
            const float sb = std::min(l.hb, 0.34f * l.IW);
            EXPECT_NEAR(c.buttons[0].x0, l.x0 + l.p, 1e-3f);
            EXPECT_NEAR(c.buttons[1].x1, l.x0 + l.p + l.IW, 1e-3f);
            EXPECT_NEAR(c.buttons[0].y0, l.L + l.g + 8.5f * l.u, 1e-3f);
            EXPECT_NEAR(c.buttons[0].x1 - c.buttons[0].x0, sb, 1e-3f);
        }
    }
}

TEST(PanelLayout, GaugeTextIconAndFill) {
    // The text shows the real maximum of 0, although the bar divides by at least 1.
    EXPECT_EQ(gauge_text(5.0f, 0.0f), "5/0");
    // Negative values show as 0, and values beyond 32 bits stop at 4294967295, the largest
    // unsigned 32-bit number.
    EXPECT_EQ(gauge_text(-3.0f, 1e20f), "0/4294967295");
    EXPECT_EQ(gauge_icon("СЫРЬЕ В РАБОТЕ"), 6);
    // МЕТАНОЛОКС and МЕТАЛЛ share their first four letters but have different icons, so a lookup
    // by that common start would mix them up.
    EXPECT_EQ(gauge_icon("МЕТАНОЛОКС"), 6);
    EXPECT_EQ(gauge_icon("МЕТАЛЛ ДОСТАВЛЕН"), 1);
    EXPECT_EQ(gauge_icon("КОНТЕЙНЕР"), 0);
    EXPECT_EQ(gauge_icon("РЕГОЛИТ"), 0);
    EXPECT_EQ(gauge_icon("К ВЫВОЗУ"), 1);
    EXPECT_EQ(gauge_icon("БАКИ ПАДА"), 6);

    // Value 5 of maximum 0 fills the whole bar (the fraction divides by max(maximum, 1)).
    SelectionPanel p = bare();
    // The bar is found again by this exact colour, so it must differ from the colours of the rest
    // of the panel.
    const Rgba fill{0.3f, 0.6f, 0.9f, 0.55f};
    p.gauges_heading = "ЗАПАСЫ";
    p.gauges = {{"ВОДА", fill, 5.0f, 0.0f}};
    const HudMetrics k = hud_metrics(1280, 720, 1.0f);
    const PanelLayout l = panel_layout(p, k, 1.0f);
    UiCanvas c = canvas(1280, 720, 1.0f);
    draw_selection_panel(c, k, p);
    int fills = 0;
    // 5 / max(0, 1) = 5 is limited to 1, so the bar has to span the full inner width and no more.
    for (const PixelRect& r : pixel_rects(c))
        if (r.colour == fill) {
            ++fills;
            EXPECT_NEAR(r.x0, l.x0 + l.p, 1e-3f);
            EXPECT_NEAR(r.w(), l.IW, 1e-2f);
        }
    EXPECT_EQ(fills, 1);
}

TEST(PanelLayout, PressFlashes) {
    SelectionPanel p = bare();
    p.steppers = {{"ТЕССАРИН НА ДОБЫЧЕ", "2", ACCENT, UiButton::ExtractorWorkerSub, UiButton::ExtractorWorkerAdd}};
    const Rgba demolish{1.0f, 0.5f, 0.4f, 1.0f};
    p.actions = {{"СНЕСТИ", UiButton::Demolish, demolish}};
    const HudMetrics k = hud_metrics(1280, 720, 1.0f);
    // Each press gets a fresh canvas, so the two flashes cannot mix. The flash is the first
    // rectangle with an alpha between 0 and 0.3: the expected 0.225 and 0.2 both lie inside.
    // Without a match the result is all zeros, and the checks below fail.
    const auto flash_after = [&](UiButton id) {
        UiCanvas c = canvas(1280, 720, 1.0f);
        c.click(id);
        c.flash = 0.07f;  // half the flash: t = 0.5
        draw_selection_panel(c, k, p);
        for (const RectInstance& r : c.rects)
            if (r.color[3] > 0.0f && r.color[3] < 0.3f) return r.color;
        return Rgba{};
    };
    const Rgba step = flash_after(UiButton::ExtractorWorkerAdd);
    EXPECT_EQ((std::array{step[0], step[1], step[2]}), (std::array{1.0f, 1.0f, 1.0f}));
    EXPECT_NEAR(step[3], 0.45f * 0.5f, 1e-6f);
    const Rgba tile = flash_after(UiButton::Demolish);
    // An action tile flashes in its own colour, whereas a stepper button flashes white.
    EXPECT_EQ((std::array{tile[0], tile[1], tile[2]}), (std::array{demolish[0], demolish[1], demolish[2]}));
    EXPECT_NEAR(tile[3], 0.4f * 0.5f, 1e-6f);
}

TEST(PanelLayout, NarrowWindowsTakeNearlyHalfTheWidth) {
    const HudMetrics k = hud_metrics(400, 800, 1.0f);
    SelectionPanel p = tall();
    const PanelLayout l = panel_layout(p, k, 1.0f);
    // 0.4 · 400 = 160 is raised to the floor of 190, then limited to 0.46 · 400 = 184, so the
    // width limit is applied last.
    EXPECT_FLOAT_EQ(l.P, 184.0f);
    UiCanvas c = canvas(400, 800, 1.0f);
    draw_selection_panel(c, k, p);
    for (const PixelRect& r : pixel_rects(c)) {
        // Two equal infinities would pass the order checks below, so finiteness is checked on its
        // own.
        EXPECT_TRUE(std::isfinite(r.x0) && std::isfinite(r.x1) && std::isfinite(r.y0) && std::isfinite(r.y1));
        EXPECT_LE(r.x0, r.x1);
        EXPECT_LE(r.y0, r.y1);
        EXPECT_GE(r.x0, l.x0 - 1e-3f);
    }
    // Controls stay inside the panel (a description line may run past it by the "..." that
    // marks dropped lines).
    for (const UiRect& b : c.buttons) {
        EXPECT_GE(b.x0, l.x0 + l.p - 1e-3f);
        EXPECT_LE(b.x1, l.x0 + l.p + l.IW + 1e-3f);
    }
    EXPECT_EQ(c.buttons.size(), 7u);
    // Smaller still: 0.46·W wins over the 190 px floor.
    EXPECT_FLOAT_EQ(panel_layout(p, hud_metrics(300, 600, 1.0f), 1.0f).P, 138.0f);
}

}  // namespace
}  // namespace vesk::hud

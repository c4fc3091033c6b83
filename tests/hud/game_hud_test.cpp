// The in-game HUD: corner controls at any size, the collapse flag, the menu corner, the toggle
// column, the build catalogue; the icons and the HUD widgets.

#include "hud/game_hud.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "menu/icons.h"

namespace vesk::hud {
namespace {

// Ids come back in registration order, so comparing two of these lists checks the order of the
// buttons as well as their presence.
std::vector<uint8_t> game_hud_registered(const UiCanvas& c) {
    std::vector<uint8_t> out;
    for (const UiRect& r : c.buttons) out.push_back(r.id.number());
    return out;
}

bool has(const UiCanvas& c, UiButton id) {
    for (const UiRect& r : c.buttons)
        if (r.id == id) return true;
    return false;
}

// On a 1×1 surface the button side rests on its floor of 38 px times the UI scale (53.2 px at
// 1.4), far larger than the surface itself, while the margin m does not follow the scale.
// Selection is on and the HUD is expanded because ClearSelect and DebugSpawn are registered only
// under those conditions.
TEST(GameHud, TinySurfaceStillGetsEveryCornerControl) {
    for (float scale : {1.0f, 1.4f}) {
        UiCanvas c = UiCanvas::cpu_only();
        c.ui_scale = scale;
        c.hud_collapsed = false;
        draw_game_hud(c, 1, 1, HudInputs{.has_selection = true});
        EXPECT_FLOAT_EQ(hud_metrics(1, 1, scale).b, 38.0f * scale);
        EXPECT_FLOAT_EQ(hud_metrics(1, 1, scale).m, 0.012f);
        for (UiButton id : {UiButton::HudToggle, UiButton::DebugSpawn, UiButton::MenuOpen, UiButton::ClearSelect})
            EXPECT_TRUE(has(c, id)) << debug_text(id);
        EXPECT_FLOAT_EQ(c.buttons[0].x1 - c.buttons[0].x0, 38.0f * scale);
    }
}

TEST(GameHud, CollapsingHidesOnlyTheDebugSpawn) {
    UiCanvas open = UiCanvas::cpu_only();
    open.hud_collapsed = false;
    draw_game_hud(open, 1280, 720, HudInputs{.has_selection = true});
    UiCanvas shut = UiCanvas::cpu_only();
    shut.hud_collapsed = true;
    draw_game_hud(shut, 1280, 720, HudInputs{.has_selection = true});
    // The expected list is the expanded one with a single id taken out, so the remaining buttons
    // must also keep their order when the HUD collapses.
    std::vector<uint8_t> want = game_hud_registered(open);
    std::erase(want, UiButton(UiButton::DebugSpawn).number());
    EXPECT_EQ(game_hud_registered(shut), want);
    // erase does nothing when the id is absent. The size difference of one proves that the
    // expanded HUD did register DebugSpawn, exactly once.
    EXPECT_EQ(game_hud_registered(open).size(), want.size() + 1);
    // The chevron turns: its first square sits lower while collapsed.
    EXPECT_NE(open.rects[1].rect, shut.rects[1].rect);
}

TEST(GameHud, MenuCornerPixelHitsTheMenuButton) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_game_hud(c, 1280, 720, HudInputs{});
    // Centre of the top-right pixel in clip space, where y points up: x = 2 · 1279.5 / 1280 - 1 ≈
    // 0.9992 and y = 1 - 1 / 720 ≈ 0.9986. The button's hit area therefore has to reach into the
    // very corner of the screen.
    const float x = 2.0f * (1280 - 1 + 0.5f) / 1280 - 1;
    const float y = 1 - 2.0f * 0.5f / 720;
    EXPECT_EQ(c.hit_test(x, y), UiButton(UiButton::MenuOpen).number());
    EXPECT_FALSE(has(c, UiButton::ClearSelect));  // no selection
}

TEST(GameHud, ToggleColumnStacksUpwards) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_game_hud(c, 1, 1, HudInputs{});
    // Ids 23 and 2 are left out, since they are not part of the column. The others are kept in
    // registration order, which runs from the bottom toggle to the top one: pixel y grows
    // downwards, so each next y0 must be smaller.
    std::vector<UiRect> toggles;
    for (const UiRect& r : c.buttons)
        if (r.id.number() != 23 && r.id.number() != 2) toggles.push_back(r);
    ASSERT_EQ(toggles.size(), 5u);
    const uint8_t want[5] = {24, 25, 34, 10, 9};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(toggles[i].id.number(), want[i]);
        EXPECT_NEAR(toggles[i].x1 - toggles[i].x0, 16.072f, 1e-4);  // the smallest side
        if (i > 0) {
            EXPECT_LT(toggles[i].y0, toggles[i - 1].y0);
        }
    }
}

TEST(GameHud, ToggleColoursFollowTheirState) {
    UiCanvas c = UiCanvas::cpu_only();
    c.catalogue_open = true;
    draw_game_hud(c, 1280, 720, HudInputs{.follow_state = 2});
    bool green = false;
    bool grey = false;
    // Both colours have to occur somewhere in the same frame, compared exactly. The loop does not
    // tell which toggle carries which colour.
    for (const RectInstance& r : c.rects) {
        green = green || r.color == Rgba{0.45f, 1.0f, 0.62f, 1.0f};
        grey = grey || r.color == Rgba{0.45f, 0.5f, 0.55f, 0.7f};
    }
    EXPECT_TRUE(green && grey);
}

TEST(GameHud, CatalogueRegistersElevenKindsWithTheirCosts) {
    UiCanvas c = UiCanvas::cpu_only();
    c.catalogue_open = true;
    draw_game_hud(c, 1280, 720, HudInputs{});
    std::vector<uint8_t> kinds;
    // Ids 35 to 45 are the catalogue's build buttons, one for each of the eleven kinds; the filter
    // drops the rest of the HUD, which is registered in the same frame.
    for (const UiRect& r : c.buttons)
        if (r.id.number() >= 35 && r.id.number() <= 45) kinds.push_back(r.id.number());
    EXPECT_EQ(kinds, (std::vector<uint8_t>{35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45}));
    // A cost has one or two parts: kind 2 shows a single amount, with no zero written for the
    // other one.
    EXPECT_EQ(cost_text(2), "40М");
    EXPECT_EQ(cost_text(0), "60М 40Р");
    EXPECT_EQ(cost_text(4), "100М 60Р");
    // A new canvas starts with the catalogue closed, and then its build buttons are not registered
    // at all, so they cannot be hit.
    UiCanvas shut = UiCanvas::cpu_only();
    draw_game_hud(shut, 1280, 720, HudInputs{});
    EXPECT_FALSE(has(shut, UiButton::BuildReactor));
}

TEST(GameHud, CataloguePressFlashesInTheKindColour) {
    UiCanvas c = UiCanvas::cpu_only();
    c.catalogue_open = true;
    c.click(UiButton::BuildWarehouse);
    // Set after the click so that the drawn strength depends on this value and not on what the
    // click leaves behind.
    c.flash = 0.07f;
    const HudMetrics k = hud_metrics(1280, 720, 1.0f);
    // The catalogue is drawn alone here, so the test gives the canvas its size. The press was made
    // before this call, so begin must keep the click and its flash.
    c.begin(1280, 720);
    draw_build_catalogue(c, k);
    const Rgba kind = kind_color(5);
    int flashes = 0;
    // The colour has to match exactly, but the alpha is compared with a tolerance because it is
    // computed. The alpha also separates the flash from other rectangles that may use the kind's
    // colour.
    for (const RectInstance& r : c.rects)
        if (r.color[0] == kind[0] && r.color[1] == kind[1] && r.color[2] == kind[2] && std::abs(r.color[3] - 0.21f) < 1e-6f)
            ++flashes;
    EXPECT_EQ(flashes, 1);
}

TEST(Icons, RectangleCounts) {
    // Expected rectangles per icon, indexed by kind. Changing the drawing of an icon means
    // changing its entry here.
    const size_t counts[11] = {9, 9, 16, 21, 11, 12, 27, 9, 10, 10, 14};
    for (uint8_t k = 0; k < 11; ++k) {
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(100, 100);
        menu::draw_icon(c, k, 0, 0, 40, {1, 1, 1, 1});
        EXPECT_EQ(c.rects.size(), counts[k]) << int(k);
    }
    UiCanvas mini = UiCanvas::cpu_only();
    mini.begin(100, 100);
    menu::draw_mini_icon(mini, 0, 0, 20, 9);  // above 6: the unit symbol
    UiCanvas unit = UiCanvas::cpu_only();
    unit.begin(100, 100);
    menu::draw_mini_icon(unit, 0, 0, 20, 3);
    ASSERT_EQ(mini.rects.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(mini.rects[i].rect, unit.rects[i].rect);
}

TEST(HudWidgets, SideEntriesInDisplayOrder) {
    const auto icons = [](const std::vector<HudStat>& e) {
        std::vector<uint8_t> out;
        for (const HudStat& s : e) out.push_back(s.icon);
        return out;
    };
    // Water is 0 at first, and the expected icons do not contain 6, the one that appears below
    // once water is 0.5.
    SideSummary side{.energy = 340, .metal = 100, .regolith = 150, .water = 0, .power_balance = 0, .units = 7};
    EXPECT_EQ(icons(side_stat_entries(side, true)), (std::vector<uint8_t>{2, 0, 1, 3}));
    EXPECT_EQ(side_stat_entries(side, true)[0].color, (Rgba{0.5f, 1.0f, 0.65f, 1.0f}));  // balance 0 is green
    side.water = 0.5f;
    // NaN compares false with every number, so it must not pass as a balance of zero or more; the
    // energy entry is expected in the warning colour.
    side.power_balance = std::numeric_limits<float>::quiet_NaN();
    const auto e = side_stat_entries(side, false);
    EXPECT_EQ(icons(e), (std::vector<uint8_t>{2, 0, 1, 6, 3}));
    // Water of 0.5 is listed although its whole-number value is 0, so the entry depends on the
    // amount itself and not on the number shown.
    EXPECT_EQ(e[3].value, 0u);
    EXPECT_EQ(e[0].color, (Rgba{1.0f, 0.55f, 0.45f, 1.0f}));
    side.energy = -5;
    // A negative amount is shown as 0; converting it straight to an unsigned value would not be
    // defined.
    EXPECT_EQ(side_stat_entries(side, true)[0].value, 0u);
}

TEST(HudWidgets, EmptyNumberRowIsTwoPadsWide) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(500, 500);
    StatRowStyle st{.icon_size = 10, .icon_gap = 2, .digit_px = 2, .spacing = 5, .pad = 4, .row_top = 10,
                    .row_height = 20, .line = 2, .label_px = 1};
    EXPECT_FLOAT_EQ(draw_number_row(st, c, {}, 0, "", true), 8.0f);
    EXPECT_EQ(c.rects.size(), 3u);
    // 0 takes one cell, 12345 five: 2·4 + (10 + 2 + 8) + 5 + (10 + 2 + 40).
    c.begin(500, 500);
    // A digit cell is 8 px wide, four times digit_px, and the spacing of 5 is added between
    // entries but not after the last: 85 px in total.
    const float w = draw_number_row(st, c, {{0, 1, {1, 1, 1, 1}}, {12345, 1, {1, 1, 1, 1}}}, 0, "", true);
    EXPECT_FLOAT_EQ(w, 8 + 20 + 5 + 52);
}

TEST(HudWidgets, TileSplitsNearItsMiddleSpace) {
    // Spaces sit at 1 and 4, and the second argument is the position to split near.
    EXPECT_EQ(nearest_space("A BB CCC", 4), std::optional<size_t>(4));
    EXPECT_EQ(nearest_space("A B C", 2), std::optional<size_t>(1));  // tie: the earlier
    EXPECT_EQ(nearest_space("ABCD", 2), std::nullopt);
    // Each Ж takes two bytes in UTF-8, so the space is character 2 but byte 4. The byte offset is
    // what cutting the string needs.
    EXPECT_EQ(nearest_space("ЖЖ Ж", 2), std::optional<size_t>(4));  // bytes of the space
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(500, 500);
    draw_tile_button(c, 10, 10, 30, 40, "A BB CCC", UiButton::PadFly, {1, 0, 0, 1}, 2);
    ASSERT_EQ(c.buttons.size(), 1u);
    // Two lines: the lowest text rectangle lies below the highest by at least a line pitch.
    float top = 1e9f;
    float bottom = -1e9f;
    // The first five rectangles belong to the tile itself, so the scan for text starts after them.
    // rect[3] is the upper edge in clip space, hence the flip to pixels that grow downwards.
    for (size_t i = 5; i < c.rects.size(); ++i) {
        top = std::min(top, (1 - c.rects[i].rect[3]) / 2 * 500);
        bottom = std::max(bottom, (1 - c.rects[i].rect[1]) / 2 * 500);
    }
    EXPECT_GT(bottom - top, 7 * 1.5f * 1.35f);
}

}  // namespace
}  // namespace vesk::hud

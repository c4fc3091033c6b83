// The save/load screen and the import browser: the layout numbers at 1080p, what moves with
// the grant button and a status line, registration order, labels and the row highlight.

#include "menu/save_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "menu/font.h"

namespace vesk::menu {
namespace {

// Selects by kind and ignores the index, so the ten slot buttons come back together, in the order
// they were registered.
std::vector<UiRect> of_kind(const UiCanvas& c, UiButtonKind kind) {
    std::vector<UiRect> out;
    for (const UiRect& r : c.buttons)
        if (r.id.kind == kind) out.push_back(r);
    return out;
}

// The slot buttons share one number, so this list tells how many there are but not which is which;
// their indexes need a separate check.
std::vector<uint8_t> save_load_registered(const UiCanvas& c) {
    std::vector<uint8_t> out;
    for (const UiRect& r : c.buttons) out.push_back(r.id.number());
    return out;
}

// Kept at namespace scope, so it outlives the views that load_view returns.
const std::array<std::optional<SlotLabel>, 10> NO_SLOTS{};

// The base case the tests vary: load mode, no status line and no grant button. Each caller gets
// its own view and may change it freely.
SaveLoadView load_view() {
    return {.mode = 0, .slots = NO_SLOTS, .folder_line = "СОХРАНЕНИЯ: /home/u/.local/share/vesk/saves"};
}

TEST(SaveLoad, LayoutAt1080pInLoadMode) {
    const SaveLoadLayout l = save_load_layout(1920, 1080, 1.0f, load_view());
    EXPECT_FLOAT_EQ(l.AH, 54.0f);
    EXPECT_NEAR(l.B0, 968.76f, 1e-3);
    // The action row starts one button height and a gap of 0.022·H above B0: 968.76 − 54 − 23.76 =
    // 891.
    EXPECT_NEAR(l.Ya, 891.0f, 1e-3);
    EXPECT_NEAR(l.qs, 3.394f, 1e-3);
    EXPECT_NEAR(l.Ys, 853.66f, 1e-2);
    // The list ends 0.012·H above the folder line: 853.66 − 12.96 = 840.70.
    EXPECT_NEAR(l.LB, 840.70f, 1e-2);
    EXPECT_NEAR(l.tp, 9.818f, 1e-3);
    EXPECT_NEAR(l.ty, 70.2f, 1e-4);
    EXPECT_NEAR(l.LT, 168.38f, 1e-2);
    // Ten rows and nine gaps of 8.64 share the space from LT to LB: (840.70 − 168.38 − 77.76)/10 =
    // 59.46.
    EXPECT_NEAR(l.SH, 59.46f, 1e-2);
    EXPECT_FLOAT_EQ(l.SW, 1188.0f);
    // Three action buttons with two gaps of 12.96 span the width of the slots: (1188 − 25.92)/3 =
    // 387.36.
    EXPECT_NEAR(l.aw, 387.36f, 1e-3);

    UiCanvas c = UiCanvas::cpu_only();
    draw_save_load(c, 1920, 1080, 0.0f, load_view());
    // The same numbers are read back from the registered buttons, so the drawing cannot drift away
    // from the layout function unnoticed.
    const auto slots = of_kind(c, UiButtonKind::SaveLoadSlot);
    ASSERT_EQ(slots.size(), 10u);
    EXPECT_NEAR(slots[0].y0, 168.38f, 1e-2);
    EXPECT_NEAR(slots[0].y1 - slots[0].y0, 59.46f, 1e-2);
    EXPECT_NEAR(slots[0].x1 - slots[0].x0, 1188.0f, 1e-3);
    const auto exp = of_kind(c, UiButtonKind::SaveExportAll);
    ASSERT_EQ(exp.size(), 1u);
    EXPECT_NEAR(exp[0].x1 - exp[0].x0, 387.36f, 1e-3);
    EXPECT_NEAR(exp[0].y0, 891.0f, 1e-3);
}

TEST(SaveLoad, RegistersTheSlotsThenExportImportLinkGrantAndBack) {
    UiCanvas c = UiCanvas::cpu_only();
    SaveLoadView v = load_view();
    draw_save_load(c, 1280, 720, 0.0f, v);
    std::vector<uint8_t> want(10, UiButton(UiButton::SaveLoadSlot).number());
    for (uint8_t id : {26, 27, 28, 61}) want.push_back(id);
    EXPECT_EQ(save_load_registered(c), want);
    // The slot number is the same for all ten, so the index is what tells a press on one row from
    // a press on another.
    for (uint8_t i = 0; i < 10; ++i) EXPECT_EQ(c.buttons[i].id.index, i);
    v.grant_access = true;
    draw_save_load(c, 1280, 720, 0.0f, v);
    // Inserted before the last entry: the grant button, 102, comes after the link button and
    // leaves Back at the end.
    want.insert(want.end() - 1, 102);
    EXPECT_EQ(save_load_registered(c), want);
}

TEST(SaveLoad, TheGrantButtonLiftsTheStack) {
    SaveLoadView v = load_view();
    // Set before both layouts, so the grant button is the only difference between them.
    v.status_line = "ЭКСПОРТ: 2 ФАЙЛ(ОВ) → /tmp";
    const SaveLoadLayout a = save_load_layout(1920, 1080, 1.0f, v);
    v.grant_access = true;
    const SaveLoadLayout b = save_load_layout(1920, 1080, 1.0f, v);
    // One more button row with its gap, 54 + 23.76 = 77.76 px. Everything above must rise by this
    // same amount or it would overlap, while B0, the base of the stack, stays.
    const float lift = 54.0f + 0.022f * 1080;
    EXPECT_NEAR(a.Ya - b.Ya, lift, 1e-3);
    EXPECT_NEAR(a.Yi - b.Yi, lift, 1e-3);
    EXPECT_NEAR(a.Ys - b.Ys, lift, 1e-3);
    EXPECT_NEAR(a.LB - b.LB, lift, 1e-3);
    EXPECT_FLOAT_EQ(a.B0, b.B0);
    // A status line sits under the folder line.
    EXPECT_NEAR(save_load_layout(1920, 1080, 1.0f, load_view()).Ys - a.Ys, 9.0f * a.qi, 1e-3);
}

TEST(SaveLoad, SlotLabelsCountFromOneWithPlayMinutes) {
    // Play time is stored in units of which 1,800 make a minute: 54000/1800 = 30. Minutes are
    // rounded down, so 1799 in the next case still shows 0.
    EXPECT_EQ(slot_label(0, SlotLabel{"БАЗА", 54000}), "1 · БАЗА  (30 МИН ИГРЫ)");
    EXPECT_EQ(slot_label(3, SlotLabel{"Х", 1799}), "4 · Х  (0 МИН ИГРЫ)");
    EXPECT_EQ(slot_label(9, std::nullopt), "10 · ПУСТОЙ СЛОТ");
    EXPECT_EQ(name_line(""), "ИМЯ: <АВТО — ДАТА И ВРЕМЯ>  (ПК: НАБЕРИ С КЛАВИАТУРЫ)");
    // A typed name ends in an underscore as its cursor; an empty one shows the placeholder with
    // the keyboard hint.
    EXPECT_EQ(name_line("ЗАСТАВА"), "ИМЯ: ЗАСТАВА_");
}

TEST(SaveLoad, SaveModePutsTheListUnderTheNameBox) {
    SaveLoadView v = load_view();
    v.mode = 1;
    const SaveLoadLayout l = save_load_layout(1920, 1080, 1.0f, v);
    // At 1080p the name box adds 56.16 and the gap under it 15.12, so the list starts 71.28 px
    // lower than in load mode.
    EXPECT_NEAR(l.LT, l.ty + 10 * l.tp + std::max(0.052f * 1080, 22.0f) + 0.014f * 1080, 1e-3);
}

// The name line is fitted to its box; where the placeholder with its hint would go below the
// font's floor (640 × 400), the hint is a line of its own between the box and the slot list.
TEST(SaveLoad, TheNameLineStaysInsideItsBox) {
    struct Case {
        uint32_t w, h;
        bool hint_below;
    };
    for (Case k : {Case{640, 400, true}, Case{800, 600, false}, Case{1280, 800, false}, Case{1920, 1080, false}}) {
        SaveLoadView v = load_view();
        v.mode = 1;
        UiCanvas c = UiCanvas::cpu_only();
        // Has to be switched on before drawing, because the checks below read the recorded text
        // extents and not the rectangles.
        c.record_texts = true;
        draw_save_load(c, k.w, k.h, 0.0f, v);
        const SaveLoadLayout l = save_load_layout(k.w, k.h, 1.0f, v);
        const float x0 = k.w / 2.0f - l.NW / 2.0f;
        // Found by its prefix, since the rest of the line differs between windows with and without
        // the separate hint.
        const auto line = std::ranges::find_if(c.texts, [](const TextExtent& t) { return t.text.starts_with("ИМЯ: "); });
        ASSERT_NE(line, c.texts.end());
        EXPECT_GE(line->x0, x0) << k.w;
        EXPECT_LE(line->x1, x0 + l.NW) << k.w;
        EXPECT_GE(line->y0, l.name_y) << k.w;
        EXPECT_LE(line->y1, l.name_y + l.NH) << k.w;
        EXPECT_GE(line->p, 1.5f) << k.w;
        const auto hint = std::ranges::find(c.texts, std::string(NAME_HINT), &TextExtent::text);
        EXPECT_EQ(hint != c.texts.end(), k.hint_below) << k.w;
        // Where the hint moves out, the line is the bare placeholder. Elsewhere the hint is still
        // part of the line, so the two must not be equal.
        EXPECT_EQ(line->text == NAME_PLACEHOLDER, k.hint_below) << k.w;
        if (hint == c.texts.end()) continue;
        EXPECT_GE(hint->p, 1.5f);
        EXPECT_GE(hint->y0, l.name_y + l.NH);
        EXPECT_LE(hint->y1, l.LT);
        EXPECT_LE(hint->x1, static_cast<float>(k.w));
        // Two boxes overlap when each starts before the other ends on both axes. The comparisons
        // are strict, so touching edges are allowed.
        for (const UiRect& r : c.buttons)
            EXPECT_FALSE(hint->x0 < r.x1 && r.x0 < hint->x1 && hint->y0 < r.y1 && r.y0 < hint->y1) << r.id.number();
    }
}

TEST(SaveLoad, APressHighlightsOnlyTheRowWithItsPayload) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_save_load(c, 1280, 720, 0.0f, load_view());
    const size_t plain = c.rects.size();
    c.click(UiButton::save_load_slot(6));
    draw_save_load(c, 1280, 720, 0.0f, load_view());
    ASSERT_EQ(c.rects.size(), plain + 1);
    UiCanvas ref = UiCanvas::cpu_only();
    ref.begin(1280, 720);
    // The slots are registered first, so button 6 is the row with payload 6.
    const UiRect row = c.buttons[6];
    const RectInstance want = ref.to_instance(row.x0, row.y0, row.x1, row.y1, {0.9f, 1.0f, 1.0f, 0.4f});
    bool found = false;
    // All rectangles are searched, because the rows after this one are drawn later and the flash
    // is not the last. Equality is exact, as both sides turn the same corners into window
    // fractions.
    for (const RectInstance& r : c.rects) found |= r.rect == want.rect && r.color == want.color;
    EXPECT_TRUE(found);
}

TEST(SaveLoad, EmptyWindowAndAShortListArea) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_save_load(c, 0, 0, 0.0f, load_view());
    EXPECT_EQ(c.width, 1.0f);
    const SaveLoadLayout l = save_load_layout(640, 200, 1.0f, load_view());
    // A window 200 high leaves too little room for ten rows, so the row height stops at its lower
    // bound of 16 and does not shrink towards zero.
    EXPECT_FLOAT_EQ(l.SH, 16.0f);
}

TEST(ImportBrowser, LayoutAt1080p) {
    const ImportBrowserLayout l = import_browser_layout(1920, 1080, 1.0f, "/home/u", "");
    EXPECT_NEAR(l.tp, 8.486f, 1e-3);
    EXPECT_NEAR(l.qp, 3.703f, 1e-3);
    EXPECT_NEAR(l.LT, 192.86f, 1e-2);
    EXPECT_NEAR(l.Yu, 897.48f, 1e-3);
    EXPECT_NEAR(l.LB, 884.52f, 1e-3);
    EXPECT_NEAR(l.RH, 62.64f, 1e-3);
    EXPECT_NEAR(l.pitch, 71.28f, 1e-3);
    // The list is 884.52 − 192.86 = 691.66 px high. At a pitch of 71.28 nine rows fit and a tenth
    // does not.
    EXPECT_EQ(l.rows, 9u);
    const ImportBrowserLayout s = import_browser_layout(1920, 1080, 1.0f, "/home/u", "ИМПОРТ: «А» → СЛОТ 1");
    // A status line takes nine cells of its glyph size from the bottom of the list, as on the save
    // screen.
    EXPECT_NEAR(l.LB - s.LB, 9 * s.qm, 1e-3);
}

TEST(ImportBrowser, RowsPlaceLineAndButtons) {
    UiCanvas c = UiCanvas::cpu_only();
    const std::vector<BrowseRow> many(12, BrowseRow{"a.sav", false});
    draw_import_browser(c, 1920, 1080, 0.0f, "/x", many, "");
    ASSERT_EQ(c.buttons.size(), 9u + 2u);  // nine rows fit, the rest cannot be picked
    for (uint8_t i = 0; i < 9; ++i) EXPECT_EQ(c.buttons[i].id, UiButton::browse_item(i));
    EXPECT_EQ(c.buttons[9].id, UiButton(UiButton::BrowseUp));
    EXPECT_EQ(c.buttons[10].id, UiButton(UiButton::BrowseCancel));
    EXPECT_NEAR(c.buttons[9].y0, 897.48f, 1e-3);

    // An empty folder leaves only Up and Cancel, and none of the previous frame's rows may remain
    // registered.
    draw_import_browser(c, 1920, 1080, 0.0f, "/x", {}, "");
    EXPECT_EQ(save_load_registered(c), (std::vector<uint8_t>{UiButton(UiButton::BrowseUp).number(),
                                                   UiButton(UiButton::BrowseCancel).number()}));
}

// The rectangles of a line drawn alone appear in one run on the screen.
bool has_text(const UiCanvas& c, std::string_view text, float x, float y, float p, const Rgba& color) {
    UiCanvas ref = UiCanvas::cpu_only();
    ref.begin(static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height));
    draw_text(ref, text, x, y, p, color);
    // Positions get a small tolerance for rounding, while colours are passed through unchanged and
    // must be equal.
    const auto same = [](const RectInstance& a, const RectInstance& b) {
        for (int i = 0; i < 4; ++i)
            if (std::fabs(a.rect[i] - b.rect[i]) > 1e-5f || a.color[i] != b.color[i]) return false;
        return true;
    };
    return !ref.rects.empty() &&
           std::search(c.rects.begin(), c.rects.end(), ref.rects.begin(), ref.rects.end(), same) != c.rects.end();
}

TEST(ImportBrowser, EmptyPlaceAsksToChooseAndFoldersAreBracketed) {
    UiCanvas c = UiCanvas::cpu_only();
    const std::vector<BrowseRow> rows{{"saves", true}};
    draw_import_browser(c, 1920, 1080, 0.0f, "", rows, "");
    const ImportBrowserLayout l = import_browser_layout(1920, 1080, 1.0f, "", "");
    // The place line is 0.024·H high over seven cells, 3.70 at 1080p.
    const float qp = std::max(0.024f * 1080 / 7, 1.2f);
    EXPECT_TRUE(has_text(c, "ВЫБЕРИ МЕСТО", 960 - text_width("ВЫБЕРИ МЕСТО", qp) / 2, l.ty + 9 * l.tp, qp,
                         {0.7f, 0.9f, 1.0f, 1.0f}));
    const float p = std::max(0.4f * l.RH / 7, 1.2f);
    // The label starts 0.4 of a row height in from the left edge of the centred row. The brackets
    // come from the folder flag, not from the name itself.
    EXPECT_TRUE(has_text(c, "[ saves ]", 960 - l.RW / 2 + 0.4f * l.RH, l.LT + l.RH / 2 - 3.5f * p, p,
                         {0.88f, 0.96f, 1.0f, 1.0f}));
}

}  // namespace
}  // namespace vesk::menu

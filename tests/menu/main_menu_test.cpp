// The button box, the main menu and the modes screen: registration order, layout sizes and
// the highlight of a clicked button.

#include "menu/main_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "canvas_probe.h"
#include "menu/button.h"
#include "menu/font.h"

namespace vesk::menu {
namespace {

// Checks the shared button drawing first, then the two screens built from such buttons, by
// counting rectangles and reading the canvas's button list. A click is remembered by the canvas
// across begin(), which clears the rectangles and buttons, so a test clicks first and sees the
// highlight in the next draw. Layout functions are also called directly, so sizes can be checked
// apart from the drawing. This helper turns the registered buttons into their numbers in
// registration order.
std::vector<uint8_t> main_menu_registered(const UiCanvas& c) {
    std::vector<uint8_t> out;
    for (const UiRect& r : c.buttons) out.push_back(r.id.number());
    return out;
}

TEST(Button, BoxIsThirteenRectanglesAndRegistersNothing) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(400, 300);
    draw_button(c, 10, 10, 100, 40, {1, 0, 0, 1}, 0.5f);
    EXPECT_EQ(c.rects.size(), 13u);
    EXPECT_TRUE(c.buttons.empty());
    // The box colour has alpha 1, so the border's 0.5 comes entirely from the separate alpha
    // argument, which must leave the corner marks alone.
    EXPECT_FLOAT_EQ(c.rects[1].color[3], 0.5f);  // border faded by the alpha
    EXPECT_FLOAT_EQ(c.rects[5].color[3], 1.0f);  // corner marks at full alpha
}

TEST(Button, StandardButtonRegistersItsBoxAndHighlightsOnlyWhenPressed) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(400, 300);
    const StandardButton b{.x = 10, .y = 20, .w = 100, .h = 40, .label = "", .p = 2, .box = {1, 1, 1, 1},
                           .text = {1, 1, 1, 1}, .id = UiButton::save_load_slot(2)};
    draw_standard_button(c, b);
    EXPECT_EQ(c.rects.size(), 13u);  // an empty label draws nothing but the box registers
    ASSERT_EQ(c.buttons.size(), 1u);
    EXPECT_EQ(c.buttons[0].x1, 110.0f);
    EXPECT_EQ(c.buttons[0].y1, 60.0f);
    // Slots of one family must compare as different ids: pressing slot 3 may not light slot 2. The
    // later click replaces this one.
    c.click(UiButton::save_load_slot(3));
    c.begin(400, 300);
    draw_standard_button(c, b);
    EXPECT_EQ(c.rects.size(), 13u);  // another slot is pressed
    c.click(UiButton::save_load_slot(2));
    c.begin(400, 300);
    draw_standard_button(c, b);
    // The highlight is a single extra rectangle added after the 13 of the box, which is why back()
    // finds it.
    ASSERT_EQ(c.rects.size(), 14u);
    EXPECT_FLOAT_EQ(c.rects.back().color[3], 0.4f);
}

TEST(MainMenu, RegistersItsSixButtonsInOrder) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_main_menu(c, 1280, 720, 0);
    EXPECT_EQ(main_menu_registered(c), (std::vector<uint8_t>{0, 60, 126, 73, 72, 1}));
    // Drawn on the same canvas as the main menu, yet just its own five buttons remain: each screen
    // starts the canvas afresh.
    draw_modes(c, 1280, 720, 0);
    EXPECT_EQ(main_menu_registered(c), (std::vector<uint8_t>{75, 76, 77, 78, 74}));
}

// The build tag ends at its corner margin. Where its 70 characters at 0.0042·H would run past
// the left edge, it is drawn smaller, starting at the same margin from the left.
TEST(MainMenu, BuildTagFitsBetweenTheCornerMargins) {
    struct Case {
        uint32_t w, h;
        float q;
    };
    const Rgba tag{0.3f, 1.0f, 0.45f, 0.85f};
    // 70 characters take 70 × 6 - 1 = 419 font pixels. At 1280×800 the natural 3.36 would need
    // about 1408 px of the 1248 between the margins, so the tag shrinks to about 2.98. At 640×400
    // the fit gives about 1.49, below the floor of 2 that applies at 1920×400, so fitting the
    // width has the last word.
    for (const Case& k : {Case{1280, 800, (1280 - 0.04f * 800) / 419}, Case{640, 400, (640 - 0.04f * 400) / 419},
                          Case{2560, 800, 0.0042f * 800}, Case{1920, 400, 2.0f}}) {
        UiCanvas c = UiCanvas::cpu_only();
        draw_main_menu(c, k.w, k.h, 0);
        const float W = static_cast<float>(k.w), H = static_cast<float>(k.h);
        const auto at = probe::find_text(c, BUILD_TAG, k.q, tag);
        ASSERT_TRUE(at) << k.w << "x" << k.h;
        EXPECT_NEAR(at->x + 419 * k.q, W - 0.02f * H, 0.05f) << k.w << "x" << k.h;
        EXPECT_GE(at->x, 0.02f * H - 0.05f) << k.w << "x" << k.h;
        EXPECT_NEAR(at->y, H - 8 * k.q - 0.012f * H, 0.05f) << k.w << "x" << k.h;
    }
}

TEST(MainMenu, ColumnFillsTheAvailableHeightAt720p) {
    const MainMenuLayout l = main_menu_layout(1280, 720, 1.0f);
    // Six buttons and five gaps of 0.35 button heights make 6 + 5 × 0.35 = 7.75 heights, which
    // share the 437.84 px available.
    EXPECT_NEAR(l.bh, 437.84f / 7.75f, 2e-3);
    EXPECT_NEAR(l.bh, 56.50f, 5e-3);
    UiCanvas c = UiCanvas::cpu_only();
    draw_main_menu(c, 1280, 720, 0);
    // The last button ends at the column's lower edge, so rounding or a wrong gap anywhere above
    // would show up here.
    EXPECT_NEAR(c.buttons.back().y1, 673.2f, 1e-3);
    EXPECT_NEAR(c.buttons[0].y1 - c.buttons[0].y0, l.bh, 1e-4);
    EXPECT_NEAR(c.buttons[1].y0 - c.buttons[0].y1, 0.35f * l.bh, 1e-3);  // gaps are not clickable
}

TEST(MainMenu, TitleIsFortySevenTitlePixelsWide) {
    const MainMenuLayout l = main_menu_layout(1280, 720, 1.0f);
    // Eight letters of five font pixels with one between them: 8 × 6 - 1 = 47. At 720 px high, g
    // is about 9.35 and the title about 439 px wide.
    EXPECT_FLOAT_EQ(text_width("TESSARIN", l.g), 47 * l.g);
    EXPECT_FLOAT_EQ(l.g, 720.0f / 77.0f);
}

TEST(MainMenu, ScaleAboveOnePointTwoActsAsOnePointTwoAndNarrowWindowsKeepWideButtons) {
    const MainMenuLayout a = main_menu_layout(2560, 1440, 1.2f);
    const MainMenuLayout b = main_menu_layout(2560, 1440, 3.0f);
    EXPECT_EQ(a.bh, b.bh);
    EXPECT_EQ(a.g, b.g);
    const MainMenuLayout narrow = main_menu_layout(120, 900, 1.0f);
    EXPECT_GE(narrow.bw, 2.9f * narrow.bh - 1e-4f);
    const MainMenuLayout zero = main_menu_layout(0, 0, 1.0f);
    // A 77th of a window with no height would be next to nothing, so the title pixel stops at 3.
    EXPECT_EQ(zero.g, 3.0f);
}

TEST(Modes, LabelsShareOneSizeFromTheLongestLabel) {
    size_t longest = 0;
    // Counts characters, not bytes, because a Cyrillic letter takes two bytes in UTF-8 and size()
    // would overstate the width.
    for (std::string_view s : MODE_LABELS) longest = std::max(longest, char_count(s));
    EXPECT_EQ(longest, 33u);
    const ModesLayout l = modes_layout(1280, 720, 1.0f);
    // The smallest of three limits wins: 33 characters of 6 font pixels within 92% of the button's
    // width, a 64th of the window height (11.25 at 720), and seven font rows within 42% of the
    // button's height. The floor of 2 is applied last, so it may exceed them.
    EXPECT_FLOAT_EQ(l.p, std::max(std::min({0.92f * l.bw / (6 * 33), 720 / 64.0f, 0.42f * l.bh / 7}), 2.0f));
    // The column never shrinks below a quarter of itself.
    const ModesLayout tiny = modes_layout(1280, 60, 1.0f);
    const ModesLayout natural = modes_layout(100000, 60, 1.0f);
    EXPECT_GE(tiny.bh, 0.25f * natural.bh - 1e-4f);
}

TEST(MainMenu, ClickedButtonAloneIsHighlighted) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_main_menu(c, 1280, 720, 0);
    // Taken as the baseline so that the test checks the one added rectangle and does not depend on
    // how many the menu itself draws.
    const size_t plain = c.rects.size();
    c.click(UiButton::MenuModes);
    draw_main_menu(c, 1280, 720, 0);
    ASSERT_EQ(c.rects.size(), plain + 1);
}

}  // namespace
}  // namespace vesk::menu

// The pause menu and the connection-lost dialog: registered ids and slots, the confirmation,
// the fitting of the quit label and of short and empty windows.

#include "menu/pause_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "menu/button.h"
#include "menu/font.h"

namespace vesk::menu {
namespace {

// Keeps registration order and repeats, so comparing the result with a list checks which buttons
// exist, how many there are and in what order.
std::vector<uint8_t> pause_menu_registered(const UiCanvas& c) {
    std::vector<uint8_t> out;
    for (const UiRect& r : c.buttons) out.push_back(r.id.number());
    return out;
}

// Positions are fractions of the window from −1 to 1, so 1e-5 is about a hundredth of a pixel at
// 1920 wide. That absorbs rounding between a position worked out in a test and the one worked out
// by the menu.
bool pause_menu_same(const RectInstance& a, const RectInstance& b) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.rect[i] - b.rect[i]) > 1e-5f || std::fabs(a.color[i] - b.color[i]) > 1e-6f) return false;
    return true;
}

// True when the canvas holds, in one run, the rectangles of the shadowed text drawn alone.
bool draws_text(const UiCanvas& c, std::string_view text, float x, float y, float p, const Rgba& color,
                const Rgba& shadow) {
    UiCanvas ref = UiCanvas::cpu_only();
    // The reference canvas takes the size of the tested one, because rectangles are stored
    // relative to the window and would not match at another size.
    ref.begin(static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height));
    draw_shadowed_text(ref, text, x, y, p, color, shadow);
    // std::search finds an empty pattern at once, so without this line a text that draws no
    // rectangles would count as present.
    if (ref.rects.empty()) return false;
    return std::search(c.rects.begin(), c.rects.end(), ref.rects.begin(), ref.rects.end(), pause_menu_same) != c.rects.end();
}

// The glyph size a text was drawn with, centred on cx at y, searched over candidate sizes.
bool draws_centred(const UiCanvas& c, std::string_view text, float cx, float y, float p, const Rgba& color,
                   const Rgba& shadow) {
    // Only the given p is tried. The left edge is derived from it, so a wrong size fails on
    // position as well as on glyph shape.
    return draws_text(c, text, cx - text_width(text, p) / 2.0f, y, p, color, shadow);
}

TEST(PauseMenu, RegistersItsButtonsInTheirSlotsWithAndWithoutANetworkMatch) {
    UiCanvas c = UiCanvas::cpu_only();
    const PauseMenuLayout l = pause_menu_layout(1920, 1080, 1.0f);
    draw_pause_menu(c, 1920, 1080, 0.0f, false, false);
    EXPECT_EQ(pause_menu_registered(c), (std::vector<uint8_t>{3, 59, 60, 72, 4}));
    // Drawing and layout are compared slot by slot, so a button drawn away from the place the
    // layout reports is caught.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(c.buttons[i].y0, l.slot[i]);
        EXPECT_FLOAT_EQ(c.buttons[i].x0, l.x);
        EXPECT_FLOAT_EQ(c.buttons[i].x1 - c.buttons[i].x0, l.w);
    }
    // Drawn again on the same canvas, where the list must hold the new frame's buttons alone. In a
    // network match the second and third buttons are missing, and the others keep slots 0, 3 and
    // 4, leaving a gap and not closing up.
    draw_pause_menu(c, 1920, 1080, 0.0f, true, false);
    ASSERT_EQ(pause_menu_registered(c), (std::vector<uint8_t>{3, 72, 4}));
    EXPECT_FLOAT_EQ(c.buttons[0].y0, l.slot[0]);
    EXPECT_FLOAT_EQ(c.buttons[1].y0, l.slot[3]);
    EXPECT_FLOAT_EQ(c.buttons[2].y0, l.slot[4]);
}

TEST(PauseMenu, LayoutAt1080p) {
    const PauseMenuLayout l = pause_menu_layout(1920, 1080, 1.0f);
    const float o = 1080.0f / 77.0f;
    EXPECT_FLOAT_EQ(l.o, o);
    // The column starts below the title: 0.18·H, nine title cells of 14.03 and a gap of 0.03·H,
    // which is 194.4 + 126.2 + 32.4 = 353.03.
    const float bt = 0.18f * 1080 + 9 * o + 0.03f * 1080;
    EXPECT_NEAR(l.bt, bt, 1e-3);
    EXPECT_NEAR(l.bb, 1080 - 48.6f - 21.6f, 1e-3);
    EXPECT_NEAR(l.A, 1009.8f - bt, 1e-3);
    // 7 · 95.04 = 665.28 is more than the band of 656.77: the column fills it.
    EXPECT_NEAR(l.h, (1009.8f - bt) / 7, 1e-3);
    EXPECT_NEAR(l.w, 0.62f * 1080, 1e-3);
    // The column is seven button heights tall and is centred in the band. Here 7·h equals A, so
    // the centring term is zero and the first slot starts at bt.
    EXPECT_NEAR(l.slot[0], bt + (l.A - 7 * l.h) / 2, 1e-3);
    // With the first slot at the band's top and the last button ending at its bottom, slot 4 lies
    // 6·h down and slot 3 lies 4.05·h down, so the earlier buttons are on average 1.35·h apart.
    EXPECT_NEAR(l.slot[4] - l.slot[3], 1.95f * l.h, 1e-3);  // the quit button stands apart
    EXPECT_NEAR(l.quit_p, 0.34f * l.h / 7, 1e-5);
}

TEST(PauseMenu, ShortBandGivesButtonsOfASeventhFillingTheColumn) {
    const PauseMenuLayout l = pause_menu_layout(1280, 300, 1.0f);
    // Makes sure the case is the intended one: seven buttons of the usual 0.088·H would need 184.8
    // px, and the band has less, so the band decides the height.
    ASSERT_LT(l.A, 7 * 0.088f * 300);
    EXPECT_FLOAT_EQ(l.h, l.A / 7);
    EXPECT_NEAR(l.slot[0], l.bt, 1e-3);
    EXPECT_NEAR(l.slot[4] + l.h, l.bt + l.A, 1e-3);
}

TEST(PauseMenu, QuitLabelKeepsItsSizeOrShrinksToNineTenthsOfANarrowButton) {
    struct Case {
        uint32_t W, H;
        bool narrow;
    };
    // One wide window, where the label keeps its size, and two tall narrow ones, where the button
    // is too narrow for it.
    for (const Case k : {Case{1920, 1080, false}, Case{200, 1000, true}, Case{150, 900, true}}) {
        SCOPED_TRACE(k.W);
        const PauseMenuLayout l = pause_menu_layout(k.W, k.H, 1.0f);
        // The size before fitting. The lower bound of 1.5 belongs to this step; the fitted size is
        // only checked to be smaller.
        const float p0 = std::max(0.34f * l.h / 7, 1.5f);
        if (!k.narrow) {
            EXPECT_FLOAT_EQ(l.quit_p, p0);
            continue;
        }
        // A narrow window gives the button what is left between the margins, but no less than 2.9
        // button heights.
        EXPECT_NEAR(l.w, std::max(k.W - 2 * l.v - 0.1f * l.m, 2.9f * l.h), 1e-4);
        EXPECT_LT(l.quit_p, p0);
        EXPECT_NEAR(text_width(QUIT_LABEL, l.quit_p), 0.9f * l.w, 1e-3);
        UiCanvas c = UiCanvas::cpu_only();
        draw_pause_menu(c, k.W, k.H, 0.0f, false, false);
        // A glyph is seven cells high, so starting 3.5 cells above the button's middle centres the
        // label vertically.
        EXPECT_TRUE(draws_centred(c, QUIT_LABEL, l.x + l.w / 2, l.slot[4] + l.h / 2 - 3.5f * l.quit_p, l.quit_p,
                                  {1.0f, 0.9f, 0.82f, 1.0f}, TEXT_SHADOW));
    }
}

TEST(PauseMenu, ConfirmationAsksAndOffersYesAndNoNeverAboveTheBand) {
    // An ordinary window, a very short one where the dialog competes for height, and a narrow one
    // where both lines must shrink.
    for (const auto& [W, H] : {std::pair{1920u, 1080u}, std::pair{1280u, 200u}, std::pair{300u, 900u}}) {
        SCOPED_TRACE(H);
        UiCanvas c = UiCanvas::cpu_only();
        draw_pause_menu(c, W, H, 0.0f, false, true);
        const PauseMenuLayout l = pause_menu_layout(W, H, 1.0f);
        // While the question is shown, the menu's own buttons must not be registered, or a press
        // could reach them through the dialog.
        ASSERT_EQ(pause_menu_registered(c), (std::vector<uint8_t>{7, 8}));
        EXPECT_GE(c.buttons[0].y0, l.bt);
        EXPECT_EQ(c.buttons[0].y0, c.buttons[1].y0);
        EXPECT_LT(c.buttons[0].x1, c.buttons[1].x0);
        // In a band lower than one button the bottom edge cannot be kept. The top edge, checked
        // above without a condition, takes precedence there.
        if (l.bb - l.bt >= l.h) {
            EXPECT_LE(c.buttons[0].y1, l.bb + 1e-3f);
        }
        float q = std::max(0.55f * l.o, 2.0f);
        const float room = l.W - 2 * l.v - 0.06f * l.H;
        // The warning's size is taken from q before q is fitted. Moving this line below the next
        // one would shrink the warning along with the question.
        float r = 0.9f * q;
        // Each line is fitted on its own. Even at 1080p the question shrinks: 45 characters at
        // 7.71 take 2,075 px, more than 1920 − 64.8 before the margins are taken off.
        if (text_width(QUIT_QUESTION, q) > room) q = room * q / text_width(QUIT_QUESTION, q);
        if (text_width(QUIT_WARNING, r) > room) r = room * r / text_width(QUIT_WARNING, r);
        const float yq = l.yt + 9 * l.o + 0.05f * l.H;
        EXPECT_TRUE(draws_centred(c, "ВЫ ДЕЙСТВИТЕЛЬНО ХОТИТЕ ВЫЙТИ В ГЛАВНОЕ МЕНЮ?", l.W / 2, yq, q,
                                  {1.0f, 0.85f, 0.6f, 1.0f}, TEXT_SHADOW));
        // The offset uses the fitted q, so the warning moves closer to the question when the
        // question shrinks.
        EXPECT_TRUE(draws_centred(c, "ПРОГРЕСС ИГРЫ НЕ БУДЕТ СОХРАНЁН", l.W / 2, yq + 10 * q, r,
                                  {1.0f, 0.38f, 0.32f, 1.0f}, TEXT_SHADOW));
    }
}

TEST(PauseMenu, EmptyWindowIsLaidOutAsOnePixel) {
    UiCanvas c = UiCanvas::cpu_only();
    // A zero size would divide by zero when pixels are turned into window fractions, so the menu
    // must take each side as at least one pixel. All five buttons stay registered, and no
    // coordinate may be infinite or NaN.
    draw_pause_menu(c, 0, 0, 0.0f, false, false);
    EXPECT_EQ(c.width, 1.0f);
    EXPECT_EQ(c.height, 1.0f);
    ASSERT_EQ(c.buttons.size(), 5u);
    for (const UiRect& b : c.buttons) EXPECT_TRUE(std::isfinite(b.x0) && std::isfinite(b.y1));
    for (const RectInstance& r : c.rects)
        for (float v : r.rect) EXPECT_TRUE(std::isfinite(v));
}

TEST(PauseMenu, PressedButtonFlashesAndTheOthersDoNot) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_pause_menu(c, 1280, 720, 0.0f, false, false);
    const size_t plain = c.rects.size();
    // The press is stored on the canvas and shown by the next draw, so the rectangle count at rest
    // has to be taken before it.
    c.click(UiButton::GameQuit);
    draw_pause_menu(c, 1280, 720, 0.0f, false, false);
    ASSERT_EQ(c.rects.size(), plain + 1);
    // The quit button is drawn last, so its flash is the last rectangle of the frame. Index 3 is
    // the opacity and index 1 the green channel.
    EXPECT_FLOAT_EQ(c.rects.back().color[3], 0.4f);
    EXPECT_FLOAT_EQ(c.rects.back().color[1], 0.95f);  // the quit button's warm flash
}

TEST(ConnectionLost, TitleButtonsAndAnOptionalDetailAppendedToTheFrame) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1280, 720);
    c.rect(0, 0, 10, 10, {1, 0, 0, 1});
    c.add_button(0, 0, 10, 10, UiButton::HudToggle);
    draw_connection_lost(c, 1280, 720, "");
    ASSERT_GE(c.rects.size(), 2u);
    EXPECT_EQ(c.rects[0].color, (Rgba{1, 0, 0, 1}));  // the frame's drawing stays underneath
    // The HUD button stays first in the list, showing that the dialog adds to the frame and does
    // not begin a new one.
    EXPECT_EQ(pause_menu_registered(c), (std::vector<uint8_t>{UiButton(UiButton::HudToggle).number(), 136, 7}));
    EXPECT_FLOAT_EQ(c.buttons[1].y0, 0.56f * 720);
    EXPECT_FLOAT_EQ(c.buttons[2].y0, 0.56f * 720);
    const float h = std::max(0.085f * 720, 36.0f);
    const float w = std::max(0.3f * 720, 2.6f * h);
    // The two buttons and the gap are centred as a group: h is 61.2, w is 216, the gap is 28.8,
    // and the first button starts at (1280 − 432 − 28.8)/2 = 409.6.
    EXPECT_FLOAT_EQ(c.buttons[1].x0, (1280 - 2 * w - 0.04f * 720) / 2);
    EXPECT_NEAR(c.buttons[2].x0 - c.buttons[1].x1, 0.04f * 720, 1e-3);
    EXPECT_TRUE(draws_centred(c, "СВЯЗЬ ПОТЕРЯНА", 640, 0.34f * 720, 8.0f, {1.0f, 0.85f, 0.6f, 1.0f},
                              {0.05f, 0.03f, 0.0f, 0.9f}));
    // Kept to show that an empty detail draws less than a real one. The second canvas repeats the
    // same single background rectangle, so the two counts can be compared.
    const size_t without = c.rects.size();

    UiCanvas d = UiCanvas::cpu_only();
    d.begin(1280, 720);
    d.rect(0, 0, 10, 10, {1, 0, 0, 1});
    draw_connection_lost(d, 1280, 720, "СЕРВЕР МОЛЧИТ");
    EXPECT_TRUE(draws_centred(d, "СЕРВЕР МОЛЧИТ", 640, 0.45f * 720, 720.0f / 150, {0.85f, 0.92f, 1.0f, 1.0f},
                              {0.05f, 0.03f, 0.0f, 0.9f}));
    EXPECT_GT(d.rects.size(), without);
    // No HUD button was registered on this canvas, so index 0 is the dialog's first button. It
    // stands at the same height as before: the detail line moves nothing.
    EXPECT_FLOAT_EQ(d.buttons[0].y0, 0.56f * 720);
}

}  // namespace
}  // namespace vesk::menu

/*
 * Computes and draws the pause page, and draws the connection-lost dialog. The page is built in
 * two steps: pause_menu_layout turns the canvas size into plain numbers, then the drawing helpers
 * read them, so the button column and the quit confirmation share the same band and width. The
 * page opens the canvas with begin and must therefore come first in a frame, while the dialog only
 * sets the size and is laid over earlier drawing. Presses are not handled here; the buttons are
 * just registered under their ids.
 */
#include "menu/pause_menu.h"

#include <algorithm>

#include "menu/button.h"
#include "menu/font.h"
#include "menu/main_menu.h"

namespace vesk::menu {

namespace {

constexpr Rgba PAUSE_MENU_FRAME_BLUE{0.22f, 0.55f, 0.75f, 0.85f};
constexpr Rgba PAUSE_MENU_ACCENT_BLUE{0.35f, 0.85f, 1.0f, 1.0f};
constexpr Rgba ACCENT_ORANGE{1.0f, 0.58f, 0.22f, 1.0f};
constexpr Rgba WARNING_RED{1.0f, 0.38f, 0.32f, 1.0f};
constexpr Rgba TITLE_PLATE{0.01f, 0.05f, 0.09f, 0.55f};
constexpr Rgba QUESTION{1.0f, 0.85f, 0.6f, 1.0f};
constexpr Rgba WARM_SHADOW{0.05f, 0.03f, 0.0f, 0.9f};
constexpr std::array<float, 3> WHITE_FLASH{1.0f, 1.0f, 1.0f};

// Treats a zero dimension as 1, so sizes derived from it stay positive for an empty window.
float dim(uint32_t v) { return static_cast<float>(std::max<uint32_t>(v, 1)); }

void pause_menu_centred(UiCanvas& c, std::string_view text, float W, float y, float p, const Rgba& color, const Rgba& shadow) {
    draw_shadowed_text(c, text, W / 2.0f - text_width(text, p) / 2.0f, y, p, color, shadow);
}

// Replaces the button column with a question, a warning and two buttons. The two lines are fitted
// separately because their lengths differ, and the warning starts from 90% of the question's
// wanted size.
void draw_confirmation(UiCanvas& c, const PauseMenuLayout& l, float pulse) {
    const float q0 = std::max(0.55f * l.o, 2.0f);
    const float room = l.W - 2.0f * l.v - 0.06f * l.H;
    const float q = fit_pixel(char_count(QUIT_QUESTION), q0, room);
    const float r = fit_pixel(char_count(QUIT_WARNING), 0.9f * q0, room);
    const float yq = l.yt + 9.0f * l.o + 0.05f * l.H;
    pause_menu_centred(c, QUIT_QUESTION, l.W, yq, q, QUESTION, TEXT_SHADOW);
    pause_menu_centred(c, QUIT_WARNING, l.W, yq + 10.0f * q, r, WARNING_RED, TEXT_SHADOW);

    // Two halves and a 0.02·m gap add up to l.w, so the pair covers the same column as the normal
    // buttons: at 1920×1080 and scale 1, 324 + 21.6 + 324 = 669.6.
    const float w2 = (l.w - 0.02f * l.m) / 2.0f;
    const float left = l.W / 2.0f - w2 - 0.01f * l.m;
    // Centres the buttons at 55% of the band, then keeps them inside it. On a very low screen bb -
    // h can fall above bt; the inner max keeps the upper bound from dropping below the lower one,
    // which std::clamp requires.
    const float y = std::clamp(l.bt + 0.55f * l.A - l.h / 2.0f, l.bt, std::max(l.bb - l.h, l.bt));
    const float p = std::max(0.34f * l.h / 7.0f, 1.5f);
    const Rgba label{0.95f, 1.0f, 1.0f, 1.0f};
    draw_standard_button(c, {.x = left, .y = y, .w = w2, .h = l.h, .label = "ДА", .p = p, .box = WARNING_RED,
                             .alpha = pulse, .text = label, .highlight = WHITE_FLASH, .id = UiButton::GameQuitYes});
    draw_standard_button(c, {.x = left + w2 + 0.02f * l.m, .y = y, .w = w2, .h = l.h, .label = "НЕТ", .p = p,
                             .box = PAUSE_MENU_ACCENT_BLUE, .alpha = pulse, .text = label, .highlight = WHITE_FLASH,
                             .id = UiButton::GameQuitNo});
}

// A network match leaves slots 1 and 2 empty instead of closing the gap, so the other buttons keep
// their places and saving or loading cannot be pressed.
void draw_buttons(UiCanvas& c, const PauseMenuLayout& l, float pulse, bool net_match) {
    const Rgba label{0.85f, 0.97f, 1.0f, 1.0f};
    const float p = l.h / 14.0f;
    const auto button = [&](int slot, std::string_view text, float size, const Rgba& box, const Rgba& ink,
                            std::array<float, 3> flash, UiButton id) {
        draw_standard_button(c, {.x = l.x, .y = l.slot[slot], .w = l.w, .h = l.h, .label = text, .p = size,
                                 .box = box, .alpha = pulse, .text = ink, .highlight = flash, .id = id});
    };
    button(0, "ПРОДОЛЖИТЬ", p, PAUSE_MENU_ACCENT_BLUE, label, PRIMARY_HIGHLIGHT, UiButton::GameResume);
    if (!net_match) {
        button(1, "СОХРАНИТЬ ИГРУ", p, PAUSE_MENU_ACCENT_BLUE, label, PRIMARY_HIGHLIGHT, UiButton::SaveMenuOpen);
        button(2, "ЗАГРУЗИТЬ ИГРУ", p, PAUSE_MENU_ACCENT_BLUE, label, PRIMARY_HIGHLIGHT, UiButton::LoadMenuOpen);
    }
    button(3, "НАСТРОЙКИ", p, PAUSE_MENU_FRAME_BLUE, {0.8f, 0.95f, 1.0f, 1.0f}, PRIMARY_HIGHLIGHT, UiButton::MenuSettings);
    button(4, QUIT_LABEL, l.quit_p, ACCENT_ORANGE, {1.0f, 0.9f, 0.82f, 1.0f}, BACK_HIGHLIGHT, UiButton::GameQuit);
}

}  // namespace

// Splits the height into a title and a band for the buttons, then sizes the buttons to the band.
// The order is fixed: the band needs the title's pixel size, and the slots and the quit label need
// the final button height and width.
PauseMenuLayout pause_menu_layout(uint32_t width, uint32_t height, float ui_scale) {
    PauseMenuLayout l;
    l.W = dim(width);
    l.H = dim(height);
    l.m = std::min(l.W, l.H);
    const float s = std::min(ui_scale, 1.2f);
    l.v = 0.045f * l.H;
    l.o = std::max(l.m / 77.0f * s, 3.0f);
    l.yt = 0.18f * l.H;
    l.bt = l.yt + 9.0f * l.o + 0.03f * l.m;
    l.bb = l.H - l.v - 0.02f * l.m;
    l.A = std::max(l.bb - l.bt, 0.2f * l.m);
    l.h = 0.088f * l.m * s;
    // The whole stack is exactly 7·h tall: five buttons, four gaps of 0.35·h and an extra 0.6·h
    // before the last one. At 1920×1080 and scale 1 the band is 656.8, the wanted h of 95.0 would
    // need 665.3, so h becomes 93.8 and the stack fills the band. Changing a gap means changing
    // this 7 here and in slot[0].
    if (7.0f * l.h > l.A) l.h = l.A / 7.0f;
    l.w = std::max(std::min(0.62f * l.m * s, l.W - 2.0f * l.v - 0.1f * l.m), 2.9f * l.h);
    l.x = (l.W - l.w) / 2.0f;
    const float g = 0.35f * l.h;
    l.slot[0] = l.bt + (l.A - 7.0f * l.h) / 2.0f;
    for (int i = 1; i < 4; ++i) l.slot[i] = l.slot[i - 1] + l.h + g;
    l.slot[4] = l.slot[3] + l.h + g + 0.6f * l.h;
    l.quit_p = fit_pixel(char_count(QUIT_LABEL), std::max(0.34f * l.h / 7.0f, 1.5f), 0.9f * l.w);
    return l;
}

void draw_pause_menu(UiCanvas& c, uint32_t width, uint32_t height, float t, bool net_match, bool confirm_quit) {
    c.begin(width, height);
    const PauseMenuLayout l = pause_menu_layout(width, height, c.ui_scale);
    const float pulse = menu_pulse(t);
    const float W = l.W;
    const float H = l.H;

    draw_screen_frame(c, W, H);
    const float line = std::max(0.0035f * H, 1.0f);
    c.rect(l.v + 0.08f * H, l.v, W - l.v - 0.08f * H, l.v + line, PAUSE_MENU_FRAME_BLUE);
    c.rect(l.v + 0.08f * H, H - l.v - line, W - l.v - 0.08f * H, H - l.v, PAUSE_MENU_FRAME_BLUE);

    const std::string_view title = "МЕНЮ";
    const float tx = W / 2.0f - text_width(title, l.o) / 2.0f;
    // The plate goes in before the title so that the text lies on top of it; it reaches one font
    // pixel above and below the 7-pixel glyphs.
    c.rect(tx - 2.5f * l.o, l.yt - l.o, tx + text_width(title, l.o) + 2.5f * l.o, l.yt + 8.0f * l.o, TITLE_PLATE);
    draw_shadowed_text(c, title, tx, l.yt, l.o, PAUSE_MENU_ACCENT_BLUE, TEXT_SHADOW);
    const float under = l.yt + 9.0f * l.o;
    c.rect(l.x, under, l.x + l.w, under + std::max(0.004f * H, 2.0f),
           {PAUSE_MENU_ACCENT_BLUE[0], PAUSE_MENU_ACCENT_BLUE[1], PAUSE_MENU_ACCENT_BLUE[2], pulse});
    c.rect(W / 2.0f - 0.012f * H, under - 0.005f * H, W / 2.0f + 0.012f * H, under + 0.009f * H, PAUSE_MENU_ACCENT_BLUE);

    // Just one set is registered per frame, so the normal buttons cannot be hit while the question
    // is shown.
    if (confirm_quit) draw_confirmation(c, l, pulse);
    else draw_buttons(c, l, pulse, net_match);
}

// Takes no clock and no interface scale, so its borders keep a steady 0.9 alpha. The exit button
// uses the same id as the confirmation's yes button, which means leaving from here asks no second
// question.
void draw_connection_lost(UiCanvas& c, uint32_t width, uint32_t height, std::string_view detail) {
    c.set_size(width, height);
    const float W = dim(width);
    const float H = dim(height);
    const float m = std::min(W, H);
    c.rect(0.0f, 0.0f, W, H, {0.05f, 0.02f, 0.0f, 0.55f});
    pause_menu_centred(c, "СВЯЗЬ ПОТЕРЯНА", W, 0.34f * H, std::max(m / 90.0f, 3.0f), QUESTION, WARM_SHADOW);
    if (!detail.empty())
        pause_menu_centred(c, detail, W, 0.45f * H, std::max(m / 150.0f, 2.0f), {0.85f, 0.92f, 1.0f, 1.0f}, WARM_SHADOW);

    const float h = std::max(0.085f * m, 36.0f);
    const float w = std::max(0.3f * m, 2.6f * h);
    const float left = (W - 2.0f * w - 0.04f * m) / 2.0f;
    const float y = 0.56f * H;
    const float p = std::max(0.32f * h / 7.0f, 1.5f);
    draw_standard_button(c, {.x = left, .y = y, .w = w, .h = h, .label = "ЖДАТЬ", .p = p, .box = {0.3f, 1.0f, 0.45f, 1.0f},
                             .alpha = 0.9f, .text = {0.92f, 1.0f, 1.0f, 1.0f}, .shadow = {0.0f, 0.05f, 0.03f, 0.9f},
                             .highlight = WHITE_FLASH, .id = UiButton::ReconnectWait});
    draw_standard_button(c, {.x = left + w + 0.04f * m, .y = y, .w = w, .h = h, .label = "ВЫЙТИ",
                             .p = p, .box = {1.0f, 0.72f, 0.3f, 1.0f}, .alpha = 0.9f, .text = {1.0f, 0.95f, 0.85f, 1.0f},
                             .shadow = WARM_SHADOW, .highlight = WHITE_FLASH, .id = UiButton::GameQuitYes});
}

}  // namespace vesk::menu

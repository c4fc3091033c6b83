/*
 * Draws the network lobby page and the match-end overlay. Each call works out its geometry from
 * the canvas size, emits rectangles and text, and registers the buttons it drew; nothing is kept
 * here between frames. The lobby starts a fresh canvas with begin, whereas the overlay only calls
 * set_size and adds to what is already there, so it has to come after the scene it covers. Which
 * lobby controls appear is decided by LobbyView alone.
 */
#include "menu/net_screens.h"

#include <algorithm>

#include <fmt/format.h>

#include "menu/button.h"
#include "menu/font.h"
#include "menu/main_menu.h"
#include "menu/shapes.h"
#include "menu/utf8.h"

namespace vesk::menu {

namespace {

constexpr Rgba NET_SCREENS_ACCENT_BLUE{0.35f, 0.85f, 1.0f, 1.0f};
constexpr Rgba NET_SCREENS_FRAME_BLUE{0.22f, 0.55f, 0.75f, 0.85f};
constexpr Rgba WAITING_GREEN{0.55f, 1.0f, 0.65f, 1.0f};
constexpr Rgba NET_SCREENS_WARNING_ORANGE{1.0f, 0.58f, 0.22f, 1.0f};
constexpr Rgba LABEL_WHITE{0.9f, 1.0f, 1.0f, 1.0f};
constexpr Rgba END_SHADOW{0.0f, 0.05f, 0.08f, 0.9f};

void net_screens_centred(UiCanvas& c, std::string_view text, float cx, float y, float p, const Rgba& color,
             const Rgba& shadow = TEXT_SHADOW) {
    draw_shadowed_text(c, text, cx - text_width(text, p) / 2.0f, y, p, color, shadow);
}

void net_screens_button(UiCanvas& c, float x, float y, float w, float h, std::string_view label, float p, const Rgba& box,
            float alpha, const Rgba& ink, UiButton id) {
    draw_standard_button(c, {.x = x, .y = y, .w = w, .h = h, .label = label, .p = p, .box = box, .alpha = alpha,
                             .text = ink, .id = id});
}

}  // namespace

// Lays the page out from the top down, with text sizes taken from the shorter side m and margins
// from the height. At 1920×1080 and scale 1 the title pixel is 9.8, the status line starts at y
// 195 and the first button row at 267.
void draw_net_lobby(UiCanvas& c, uint32_t width, uint32_t height, float t, const LobbyView& in) {
    c.begin(width, height);
    const float W = c.width;
    const float H = c.height;
    const float m = std::min(W, H);
    const float s = std::min(c.ui_scale, 1.2f);
    const float v = 0.045f * H;
    const float a = menu_pulse(t);
    draw_corner_marks(c, v, v, W - 2.0f * v, H - 2.0f * v, 0.07f * H, std::max(0.006f * H, 2.0f), NET_SCREENS_FRAME_BLUE);
    const float pt = std::max(m / 110.0f * s, 3.0f);
    net_screens_centred(c, "СЕТЕВАЯ ИГРА", W / 2.0f, 0.09f * H, pt, NET_SCREENS_ACCENT_BLUE);

    const float ps = std::max(m / 150.0f * s, 2.0f);
    // Room for one line of text between the margins. Lines are measured with char_count rather
    // than size() because a Cyrillic letter takes two bytes in UTF-8 and would count twice.
    const float L = W - 2.0f * v - 0.06f * m;
    const float ys = 0.09f * H + 10.0f * pt;
    if (!in.status.empty())
        net_screens_centred(c, in.status, W / 2.0f, ys, fit_pixel(char_count(in.status), ps, L), {0.95f, 0.85f, 0.55f, 0.95f});
    const float yn = ys + 10.0f * ps;
    const float h = std::max(0.085f * m * s, 34.0f);

    // The order of the tests matters: a loaded world hides the server and game buttons even when
    // connected, leaving the notice and the back button.
    if (in.world_loaded) {
        constexpr std::string_view NOTICE = "ЗАВЕРШИ ТЕКУЩУЮ ИГРУ: МЕНЮ - ВЫЙТИ В ГЛАВНОЕ МЕНЮ";
        net_screens_centred(c, NOTICE, W / 2.0f, yn + 6.0f * ps, fit_pixel(char_count(NOTICE), ps, L), {0.7f, 0.9f, 0.8f, 0.95f});
    } else if (!in.connected) {
        const float w = std::min(0.6f * m * s, 0.8f * W);
        net_screens_button(c, W / 2.0f - w / 2.0f, yn, w, h, "ТЕСТОВЫЙ СЕРВЕР TESSARIN", std::max(0.32f * h / 7.0f, 1.5f),
               NET_SCREENS_ACCENT_BLUE, a, LABEL_WHITE, UiButton::NetServer0);
    } else {
        const float w = std::min(0.4f * m * s, 0.42f * W);
        // Centres the gap between the two buttons. At 1920×1080 and scale 1, w is 432, the left
        // button starts at 517.2 and the right one ends at 1402.8, which is 517.2 from the other
        // edge.
        const float xl = W / 2.0f - w - 0.01f * m;
        const float lp = std::max(0.3f * h / 7.0f, 1.4f);
        net_screens_button(c, xl, yn, w, h, in.waiting ? "ОЖИДАНИЕ СОПЕРНИКА" : "СОЗДАТЬ ИГРУ", lp,
               in.waiting ? WAITING_GREEN : NET_SCREENS_ACCENT_BLUE, a, LABEL_WHITE, UiButton::NetHost);
        net_screens_button(c, xl + w + 0.02f * m, yn, w, h, "ОБНОВИТЬ СПИСОК", lp, NET_SCREENS_FRAME_BLUE, a, LABEL_WHITE, UiButton::NetRefresh);
        const float yl = yn + h + 0.03f * m;
        const size_t count = in.games ? in.games->size() : 0;
        if (count == 0) {
            constexpr std::string_view EMPTY = "ОТКРЫТЫХ ИГР НЕТ: СОЗДАЙ СВОЮ ИЛИ ОБНОВИ СПИСОК";
            net_screens_centred(c, EMPTY, W / 2.0f, yl, fit_pixel(char_count(EMPTY), 0.9f * ps, L), {0.7f, 0.9f, 0.8f, 0.9f});
        }
        const float r = std::max(0.85f * h, 30.0f);
        const float q = std::min(0.8f * m * s, 0.85f * W);
        for (size_t k = 0; k < std::min<size_t>(count, 5); ++k) {
            const auto& [id, name] = (*in.games)[k];
            const float y = yl + static_cast<float>(k) * (r + 0.012f * m);
            const float x = W / 2.0f - q / 2.0f;
            draw_button(c, x, y, q, r, WAITING_GREEN, 0.85f);
            const std::string label = fmt::format("ИГРА {}: {} — ИГРАТЬ", id, name);
            const float p0 = 0.3f * r / 7.0f;
            const float p = std::min(std::max(p0, 1.3f), fit_pixel(char_count(label), p0, q - r));
            net_screens_centred(c, label, W / 2.0f, y + r / 2.0f - 3.5f * p, p, {0.85f, 1.0f, 0.9f, 1.0f});
            // Row k gets the kind NetJoin0 + k, so the five join kinds must stay consecutive in
            // the enum. The button carries the row and not the listed id, so a press has to be
            // resolved against the same list order.
            register_button(c, x, y, q, r, UiButton(static_cast<UiButtonKind>(static_cast<uint8_t>(UiButtonKind::NetJoin0) + k)));
        }
    }

    const float bw = std::max(0.34f * m * s, 2.5f * h);
    net_screens_button(c, W / 2.0f - bw / 2.0f, H - v - h - 0.02f * m, bw, h, "НАЗАД", std::max(0.4f * h / 7.0f, 1.5f),
           NET_SCREENS_WARNING_ORANGE, a, {1.0f, 0.9f, 0.82f, 1.0f}, UiButton::NetBack);
}

void draw_match_end(UiCanvas& c, uint32_t width, uint32_t height, std::string_view text, bool positive) {
    c.set_size(width, height);
    const float W = c.width;
    const float H = c.height;
    const float m = std::min(W, H);
    c.rect(0.0f, 0.0f, W, H, {0.0f, 0.02f, 0.05f, 0.55f});
    const float g = std::max(m / 90.0f, 3.0f);
    const float N = text_width(text, g);
    // Scales the pixel size down in proportion when the line is wider than 90% of the screen: with
    // g = 12, a 2400-wide line on a 1920 canvas gets 12 · 1728 / 2400 = 8.64. The lower bound of 1
    // on the divisor avoids a division by zero when the text has no width.
    const float p = g * std::min(N, 0.9f * W) / std::max(N, 1.0f);
    net_screens_centred(c, text, W / 2.0f, 0.38f * H, p, positive ? Rgba{0.7f, 1.0f, 0.78f, 1.0f} : Rgba{1.0f, 0.72f, 0.66f, 1.0f},
            END_SHADOW);
    const float b = std::max(0.085f * m, 36.0f);
    const float w = std::max(0.45f * m, 3.0f * b);
    const float x = (W - w) / 2.0f;
    const float y = 0.55f * H;
    draw_button(c, x, y, w, b, positive ? Rgba{0.3f, 1.0f, 0.45f, 1.0f} : Rgba{1.0f, 0.35f, 0.3f, 1.0f}, 0.9f);
    const float lp = std::max(0.32f * b / 7.0f, 1.5f);
    net_screens_centred(c, "В ГЛАВНОЕ МЕНЮ", W / 2.0f, y + b / 2.0f - 3.5f * lp, lp, {0.92f, 1.0f, 1.0f, 1.0f}, END_SHADOW);
    register_button(c, x, y, w, b, UiButton::GameQuitYes);
}

}  // namespace vesk::menu

/*
 * Lays out and paints the page where the address of a save is entered. draw_save_url takes its
 * positions from save_url_layout, which depends on the canvas size alone, and gets the visible
 * part of the address from address_line. No state is kept here between frames: the address and the
 * status text come in with each call, and the three buttons go to the canvas with their ids.
 */
#include "menu/save_url.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "menu/button.h"
#include "menu/font.h"
#include "menu/main_menu.h"
#include "menu/shapes.h"
#include "menu/utf8.h"

namespace vesk::menu {

namespace {

constexpr Rgba SAVE_URL_ACCENT_BLUE{0.35f, 0.85f, 1.0f, 1.0f};
constexpr Rgba SAVE_URL_LABEL_WHITE{0.92f, 0.98f, 1.0f, 1.0f};
constexpr std::string_view HINT = "НА ТЕЛЕФОНЕ: СКАЧАЙ ФАЙЛ БРАУЗЕРОМ И ОТКРОЙ ЧЕРЕЗ ИМПОРТ ФАЙЛ";
// The cut in address_line stops at this many characters, even if they are still wider than the
// field.
constexpr size_t SHORTEST_SHOWN = 8;

void save_url_centred(UiCanvas& c, std::string_view text, float cx, float y, float p, const Rgba& color) {
    draw_shadowed_text(c, text, cx - text_width(text, p) / 2.0f, y, p, color, TEXT_SHADOW);
}

}  // namespace

SaveUrlLayout save_url_layout(uint32_t width, uint32_t height, float ui_scale) {
    SaveUrlLayout l;
    l.W = static_cast<float>(std::max<uint32_t>(width, 1));
    l.H = static_cast<float>(std::max<uint32_t>(height, 1));
    l.m = std::min(l.W, l.H);
    (void)ui_scale;
    // Margin of the corner marks. draw_save_url computes it again, so both places must change
    // together.
    const float v = 0.045f * l.H;
    // The short side sets the width until the margins leave less: 1920x1080 gives 1296, while
    // 1080x1920 gives 1080 - 172.8 - 43.2 = 864.
    l.Fw = std::min(1.2f * l.m, l.W - 2.0f * v - 0.04f * l.m);
    l.Fx = l.W / 2.0f - l.Fw / 2.0f;
    l.Fy = 0.34f * l.H;
    l.Fh = 0.075f * l.m;
    l.p = std::max(0.34f * l.Fh / 7.0f, 1.2f);
    l.Rw = std::min(1.1f * l.m, l.W - 2.0f * v - 0.04f * l.m);
    l.gap = 0.012f * l.m;
    l.B = (l.Rw - 2.0f * l.gap) / 3.0f;
    l.Bh = 0.05f * l.m;
    l.Rx = l.W / 2.0f - l.Rw / 2.0f;
    l.By = l.H - v - 0.058f * l.m;
    return l;
}

std::string address_line(std::string_view address, float p, float room) {
    std::string line = address.empty() ? std::string(URL_EXAMPLE) : fmt::format("{}_", address);
    size_t start = 0;
    std::string_view rest = line;
    size_t count = char_count(rest);
    // Drops characters from the front, so the end of the address and its cursor mark stay in view.
    // next_char moves the byte offset over a whole UTF-8 character, while count follows in
    // characters for the width test.
    while (text_width(count, p) > room && count > SHORTEST_SHOWN) {
        next_char(line, start);
        rest = std::string_view(line).substr(start);
        --count;
    }
    // Must be a copy, because rest points into the local line.
    return std::string(rest);
}

void draw_save_url(UiCanvas& c, uint32_t width, uint32_t height, float t, std::string_view address,
                   std::string_view status) {
    c.begin(width, height);
    const SaveUrlLayout l = save_url_layout(width, height, c.ui_scale);
    const float s = std::min(c.ui_scale, 1.2f);
    const float v = 0.045f * l.H;
    const float pulse = menu_pulse(t);
    draw_corner_marks(c, v, v, l.W - 2.0f * v, l.H - 2.0f * v, 0.06f * l.m, std::max(0.004f * l.m, 2.0f),
                      SAVE_URL_ACCENT_BLUE);
    save_url_centred(c, "СОХРАНЕНИЕ ПО ССЫЛКЕ", l.W / 2.0f, v + 0.02f * l.m, std::max(0.055f * l.m / 7.0f, 2.0f) * s,
            SAVE_URL_ACCENT_BLUE);

    c.box(l.Fx, l.Fy, l.Fw, l.Fh, {0.05f, 0.12f, 0.18f, 0.92f});
    const float b = std::max(0.05f * l.Fh, 2.0f);
    c.rect(l.Fx, l.Fy, l.Fx + l.Fw, l.Fy + b, SAVE_URL_ACCENT_BLUE);
    c.rect(l.Fx, l.Fy + l.Fh - b, l.Fx + l.Fw, l.Fy + l.Fh, SAVE_URL_ACCENT_BLUE);
    c.rect(l.Fx, l.Fy, l.Fx + b, l.Fy + l.Fh, SAVE_URL_ACCENT_BLUE);
    c.rect(l.Fx + l.Fw - b, l.Fy, l.Fx + l.Fw, l.Fy + l.Fh, SAVE_URL_ACCENT_BLUE);
    // The text starts 0.4 field heights in and its room is 0.8 less than the field, which leaves
    // the same margin on the right. Half of a seven-pixel glyph is 3.5 p, hence the vertical
    // centring.
    draw_text(c, address_line(address, l.p, l.Fw - 0.8f * l.Fh), l.Fx + 0.4f * l.Fh, l.Fy + l.Fh / 2.0f - 3.5f * l.p,
              l.p, address.empty() ? Rgba{0.5f, 0.68f, 0.8f, 1.0f} : Rgba{0.88f, 0.97f, 1.0f, 1.0f});

    const float ph = std::max(0.022f * l.m / 7.0f, 1.15f);
    const float hint_y = l.Fy + l.Fh + 0.02f * l.m;
    save_url_centred(c, HINT, l.W / 2.0f, hint_y, ph, {0.7f, 0.85f, 0.95f, 1.0f});
    if (!status.empty()) save_url_centred(c, status, l.W / 2.0f, hint_y + 10.0f * ph, ph, {0.8f, 0.95f, 0.9f, 1.0f});

    struct Button {
        std::string_view label;
        UiButton id;
        Rgba color;
    };
    const std::array<Button, 3> buttons = {Button{"ЗАГРУЗИТЬ", UiButton::UrlConfirm, {0.45f, 1.0f, 0.62f, 1.0f}},
                                           Button{"ВСТАВИТЬ", UiButton::UrlPaste, {0.72f, 0.55f, 1.0f, 1.0f}},
                                           Button{"НАЗАД", UiButton::BrowseCancel, SAVE_URL_ACCENT_BLUE}};
    const float p0 = std::max(0.38f * l.Bh / 7.0f, 1.2f);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const float w = text_width(buttons[i].label, p0);
        // A label wider than 92 % of its button is scaled down by the ratio of the two widths; the
        // 1.2 minimum of p0 is not applied again.
        const float p = w > 0.92f * l.B ? p0 * 0.92f * l.B / w : p0;
        draw_standard_button(c, {.x = l.Rx + static_cast<float>(i) * (l.B + l.gap), .y = l.By, .w = l.B, .h = l.Bh,
                                 .label = buttons[i].label, .p = p, .box = buttons[i].color, .alpha = pulse,
                                 .text = SAVE_URL_LABEL_WHITE, .id = buttons[i].id});
    }
}

}  // namespace vesk::menu

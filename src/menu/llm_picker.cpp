/*
 * Lays out and draws the model picker page from an LlmPickerView, keeping no state of its own.
 * llm_picker_layout derives all sizes from the window, the interface scale and the title, and
 * draw_llm_picker then works downwards: key, address and search rows at fixed heights, then the
 * catalogue. From there a running y carries the position on, so the status line and the bottom
 * buttons follow whatever the catalogue took up. Text is measured in characters, not bytes,
 * because the labels are Cyrillic in UTF-8. Each control is registered on the canvas with an id,
 * and presses are not acted on here.
 */
#include "menu/llm_picker.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "menu/button.h"
#include "menu/font.h"
#include "menu/main_menu.h"
#include "menu/shapes.h"
#include "menu/upper_case.h"
#include "menu/utf8.h"

namespace vesk::menu {

namespace {

constexpr Rgba ACCENT_BLUE{0.35f, 0.85f, 1.0f, 1.0f};
constexpr Rgba FRAME_BLUE{0.22f, 0.55f, 0.75f, 0.85f};
constexpr Rgba CHOICE_GREEN{0.3f, 1.0f, 0.45f, 1.0f};
constexpr Rgba FOCUS_GREEN{0.3f, 1.0f, 0.45f, 0.9f};
constexpr Rgba WARNING_ORANGE{1.0f, 0.58f, 0.22f, 1.0f};
constexpr Rgba FIELD_FILL{0.02f, 0.08f, 0.12f, 0.85f};
constexpr Rgba CHOSEN_FILL{0.1f, 0.3f, 0.2f, 0.95f};
constexpr Rgba FIELD_TEXT{0.8f, 0.95f, 1.0f, 1.0f};
constexpr Rgba ROW_TEXT{0.85f, 0.97f, 1.0f, 1.0f};
constexpr Rgba LIGHT_GREEN{0.9f, 1.0f, 0.95f, 1.0f};
constexpr Rgba LIGHT_ORANGE{1.0f, 0.9f, 0.82f, 1.0f};

// The loop has no increment of its own: next_char moves i past each whole character.
std::string upper_text(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) out += upper(next_char(text, i));
    return out;
}

// The first `n` characters of a text.
std::string_view head(std::string_view text, size_t n) {
    // Walks character by character, so a cut never lands inside a multi-byte letter: two
    // characters of "ПОИСК" are four bytes. A text shorter than n comes back whole.
    size_t i = 0;
    for (size_t k = 0; k < n && i < text.size(); ++k) next_char(text, i);
    return text.substr(0, i);
}

// The text without its first `n` characters.
std::string_view tail_after(std::string_view text, size_t n) { return text.substr(head(text, n).size()); }

// Longer than `room` characters: the first room − 2 and "..".
std::string cut(std::string_view text, size_t room) {
    if (char_count(text) <= room) return std::string(text);
    // With room for 10, a text of 12 characters becomes its first 8 and "..". Below a room of 2
    // only the dots are left.
    return fmt::format("{}..", head(text, room >= 2 ? room - 2 : 0));
}

void llm_picker_centred(UiCanvas& c, std::string_view text, float cx, float y, float p, const Rgba& color) {
    draw_shadowed_text(c, text, cx - text_width(text, p) / 2.0f, y, p, color, TEXT_SHADOW);
}

// A framed button with its shadowed label, registered without the click highlight.
void button(UiCanvas& c, float x, float y, float w, float h, std::string_view label, float p, float label_y,
            const Rgba& box, float alpha, const Rgba& ink, UiButton id) {
    draw_button(c, x, y, w, h, box, alpha);
    llm_picker_centred(c, label, x + w / 2.0f, label_y, p, ink);
    // The clickable area is exactly the drawn box, so drawing and registering must keep using the
    // same four numbers.
    c.add_button(x, y, x + w, y + h, id);
}

}  // namespace

// Any bench_side other than 0 counts as the second side, and any mode other than 2 and 4 gets the
// last title. The length of the result also feeds the layout, which sizes the title by it.
std::string_view picker_title(uint8_t mode, uint8_t bench_side) {
    if (mode == 2) return "OPENAI-МОДЕЛЬ ПРОТИВ КОМАНДИРА";
    if (mode == 4) return bench_side == 0 ? "БЕНЧ: МОДЕЛЬ СТОРОНЫ 1 ИЗ 2" : "БЕНЧ: МОДЕЛЬ СТОРОНЫ 2 ИЗ 2";
    return "ИГРОК ПРОТИВ OPENAI-МОДЕЛИ";
}

PickerLayout llm_picker_layout(uint32_t width, uint32_t height, float ui_scale, std::string_view title) {
    PickerLayout l;
    // A window side of 0 counts as 1, so the sizes never start from zero.
    l.W = static_cast<float>(std::max<uint32_t>(width, 1));
    l.H = static_cast<float>(std::max<uint32_t>(height, 1));
    l.m = std::min(l.W, l.H);
    const float s = std::min(ui_scale, 1.2f);
    const float v = 0.045f * l.H;
    const float n = static_cast<float>(char_count(title));
    // A character takes 6 glyph pixels, 5 and a gap, so the second term fits the title into 94% of
    // the width. At 1920x1080, scale 1 and 26 characters the limits are 9.8 and 11.6, and 9.8 is
    // used. The floor of 2.5 wins over both.
    l.pt = std::max(std::min(l.m / 110.0f * s, 0.94f * l.W / (6.0f * n)), 2.5f);
    l.P = std::min(1.4f * l.m * s, l.W - 2.0f * v - 0.04f * l.m);
    l.x0 = (l.W - l.P) / 2.0f;
    l.y0 = 0.075f * l.H + 12.0f * l.pt;
    // The unit u is the pixel size of the page's text, limited by width, height and scale. A full
    // catalogue page needs 42u for three rows, 75u for six models, 14u for the pager, 10u for a
    // status and 13.75u for the buttons: 154.75u, which is within 173.8u. At 1920x1080 with a
    // 26-character title the height decides and u is about 4.7. When a floor decides instead, this
    // budget no longer holds.
    l.u = std::max(std::min({l.P / 288.0f, std::max(l.H - 1.3f * v - l.y0, 0.2f * l.m) / 173.8f, l.m / 90.0f * s}), 2.0f);
    l.F = 11.0f * l.u;
    // Characters of 6u that fit into 94% of the panel: 1512 wide with u = 4.7 gives 50. The outer
    // max keeps a negative value out of the unsigned cast.
    l.N = static_cast<size_t>(std::max(std::floor(0.94f * l.P / (6.0f * l.u)), 0.0f));
    // Rows are 14u apart and F is 11u, which leaves 3u between them.
    l.y1 = l.y0 + 14.0f * l.u;
    l.y2 = l.y1 + 14.0f * l.u;
    l.y3 = l.y2 + 14.0f * l.u;
    return l;
}

std::string picker_url_line(std::string_view url, size_t N) {
    // The 5 is the length of "URL: " and the 7 below adds the two dots. With N = 50 an address of
    // 45 characters is shown whole, and one of 60 keeps its last 43. Both subtractions are guarded
    // because size_t would wrap.
    const size_t whole = N >= 5 ? N - 5 : 0;
    const size_t n = char_count(url);
    if (n <= whole) return fmt::format("URL: {}", upper_text(url));
    const size_t keep = N >= 7 ? N - 7 : 0;
    return fmt::format("URL: {}", upper_text(fmt::format("..{}", tail_after(url, n - std::min(keep, n)))));
}

std::string picker_size_tag(const PickerModel& model) {
    // Integer division drops the remainder: 131072 gives "131K", and anything under 1000 gives
    // "0K".
    return model.free ? fmt::format("FREE {}K", model.context / 1000) : fmt::format("{}K", model.context / 1000);
}

void draw_llm_picker(UiCanvas& c, uint32_t width, uint32_t height, float t, const LlmPickerView& in) {
    c.begin(width, height);
    const std::string_view title = picker_title(in.mode, in.bench_side);
    const PickerLayout l = llm_picker_layout(width, height, c.ui_scale, title);
    const float W = l.W, H = l.H, u = l.u, F = l.F, P = l.P, x0 = l.x0;
    // Must equal the margin inside llm_picker_layout, which reserves room for this frame.
    const float v = 0.045f * H;
    const float a = menu_pulse(t);
    draw_corner_marks(c, v, v, W - 2.0f * v, H - 2.0f * v, 0.07f * H, std::max(0.006f * H, 2.0f), FRAME_BLUE);
    llm_picker_centred(c, title, W / 2.0f, 0.075f * H, l.pt, ACCENT_BLUE);

    const auto field = [&](float x, float y, float w, bool focused, const std::string& line, UiButton id) {
        c.box(x, y, w, F, FIELD_FILL);
        if (focused) draw_corner_marks(c, x, y, w, F, 0.3f * F, 2.0f, FOCUS_GREEN);
        // The text starts from x0 rather than x, which agrees only because all three fields begin
        // at the panel's left edge. Glyphs are 7 pixels high, so 3.5u centres them.
        draw_text(c, line, x0 + 2.0f * u, y + F / 2.0f - 3.5f * u, u, FIELD_TEXT);
        c.add_button(x, y, x + w, y + F, id);
    };
    const float label_dy = F / 2.0f - 3.5f * u;

    // Key row.
    const float B = std::max(0.34f * P, 33.0f * u);
    field(x0, l.y0, P - B - 3.0f * u, in.focus == 0,
          in.masked_key.empty() ? std::string("КЛЮЧ: НАЖМИ И ВВЕДИ / ВСТАВЬ") : fmt::format("КЛЮЧ: {}", in.masked_key),
          UiButton::LlmFocusKey);
    // The long label takes about 91u at this size. When the width limits u, the panel is 288u, the
    // button 97.9u and 92% of it 90.1u, so the short label is used; a smaller u leaves room for
    // the long one.
    const std::string_view paste = text_width("ВСТАВИТЬ ИЗ БУФЕРА", 0.85f * u) <= 0.92f * B ? "ВСТАВИТЬ ИЗ БУФЕРА" : "ВСТАВИТЬ";
    button(c, x0 + P - B, l.y0, B, F, paste, 0.85f * u, l.y0 + label_dy, ACCENT_BLUE, a, ROW_TEXT, UiButton::LlmPaste);

    // Address row.
    field(x0, l.y1, P, in.focus == 1, picker_url_line(in.base_url, l.N), UiButton::LlmFocusUrl);

    // Search row.
    const float R = std::max(0.2f * P, 2.2f * F);
    field(x0, l.y2, P - R - 3.0f * u, in.focus == 2,
          in.search.empty() ? std::string("ПОИСК: НАЖМИ И НАБЕРИ") : fmt::format("ПОИСК: {}", upper_text(in.search)),
          UiButton::LlmFocusSearch);
    button(c, x0 + P - R, l.y2, R, F, "FREE", u, l.y2 + label_dy, in.free_filter ? CHOICE_GREEN : FRAME_BLUE, a,
           LIGHT_GREEN, UiButton::LlmFree);

    // Catalogue area.
    float y = l.y3;
    // Every branch leaves y at the first free position below what it drew.
    switch (in.catalogue) {
        case PickerCatalogue::Pending:
            draw_text(c, "ЗАГРУЖАЮ КАТАЛОГ МОДЕЛЕЙ...", x0 + 2.0f * u, l.y3 + 0.4f * F, u, FRAME_BLUE);
            y = l.y3 + F;
            break;
        case PickerCatalogue::Failed: {
            // The error is set at 0.9u, so more characters fit than the N of the layout.
            const size_t n2 = static_cast<size_t>(std::max(std::floor(0.94f * P / (6.0f * 0.9f * u)), 0.0f));
            draw_text(c, cut(fmt::format("ОШИБКА КАТАЛОГА: {}", upper_text(in.error)), n2), x0 + 2.0f * u,
                      l.y3 + 0.4f * F, 0.9f * u, WARNING_ORANGE);
            const float w = std::max(0.45f * P, 4.0f * F);
            const float top = l.y3 + 14.0f * u;
            button(c, x0 + (P - w) / 2.0f, top, w, F, "ОБНОВИТЬ СПИСОК", u, top + label_dy, ACCENT_BLUE, a, ROW_TEXT,
                   UiButton::LlmRetry);
            y = top + 14.0f * u;
            break;
        }
        case PickerCatalogue::Loaded: {
            const uint64_t count = in.filtered.size();
            for (uint64_t k = 0; k < 6; ++k) {
                // k is the row on screen and i the position in the filtered list, whose entry in
                // turn is an index into models. With 14 matches, page 2 shows positions 12 and 13
                // and stops; an index outside models also ends the page.
                const uint64_t i = 6 * in.page + k;
                if (i >= count || in.filtered[i] >= in.models.size()) break;
                const PickerModel& model = in.models[in.filtered[i]];
                // Compares positions in the filtered list, so the same number means another model
                // once the filter changes. An empty selection equals no row.
                const bool chosen = in.selected == i;
                c.box(x0, y, P, F, chosen ? CHOSEN_FILL : FIELD_FILL);
                if (chosen) draw_corner_marks(c, x0, y, P, F, 0.35f * F, 2.0f, CHOICE_GREEN);
                const std::string tag = picker_size_tag(model);
                draw_text(c, tag, x0 + P - 2.0f * u - text_width(tag, u), y + label_dy, u,
                          model.free ? CHOICE_GREEN : FRAME_BLUE);
                // Two characters more than the tag keep the name clear of it: with N = 50 and
                // "FREE 128K" the name gets 39.
                const size_t tag_chars = char_count(tag) + 2;
                const size_t room = l.N > tag_chars ? l.N - tag_chars : 0;
                draw_text(c, upper_text(cut(model.id, room)), x0 + 2.0f * u, y + label_dy, u, ROW_TEXT);
                // The id carries only the row, 0 to 5, not the page or the model. It relies on six
                // consecutive enumerators starting at LlmRow0.
                c.add_button(x0, y, x0 + P, y + F,
                             UiButton(static_cast<UiButtonKind>(static_cast<uint8_t>(UiButtonKind::LlmRow0) + k)));
                y += 12.5f * u;
            }
            // Rounds up and shows at least one page: 14 models make 3 pages, none make 1. The next
            // line caps the displayed number at the last page.
            const uint64_t pages = std::max<uint64_t>((count + 5) / 6, 1);
            const uint64_t shown = std::min(in.page + 1, pages);
            // Both arrows are registered on every page, including the first and the last.
            button(c, x0, y, 1.6f * F, F, "<", u, y + label_dy, FRAME_BLUE, a, ACCENT_BLUE, UiButton::LlmPrev);
            button(c, x0 + P - 1.6f * F, y, 1.6f * F, F, ">", u, y + label_dy, FRAME_BLUE, a, ACCENT_BLUE,
                   UiButton::LlmNext);
            llm_picker_centred(c, fmt::format("СТР {} ИЗ {} ({} МОДЕЛЕЙ)", shown, pages, count), W / 2.0f, y + label_dy, 0.9f * u,
                    FRAME_BLUE);
            y += 14.0f * u;
            break;
        }
    }

    if (!in.status.empty()) {
        llm_picker_centred(c, in.status, W / 2.0f, y, u, WARNING_ORANGE);
        y += 10.0f * u;
    }
    // Two equal buttons with 3u between them fill the panel.
    const float Q = (P - 3.0f * u) / 2.0f;
    const float bh = 1.25f * F;
    const float ly = y + bh / 2.0f - 3.5f * u;
    button(c, x0, y, Q, bh, "НАЧАТЬ ИГРУ", u, ly, CHOICE_GREEN, a, LIGHT_GREEN, UiButton::LlmStart);
    button(c, x0 + P - Q, y, Q, bh, "НАЗАД", u, ly, WARNING_ORANGE, a, LIGHT_ORANGE, UiButton::LlmBack);
}

}  // namespace vesk::menu

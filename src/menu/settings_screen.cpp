/*
 * Builds the settings screen in two steps: a column of row heights is measured and fitted to the
 * canvas, then the open tab is painted into the placed rows. items_of decides which rows a tab
 * has, settings_layout turns them into tops and heights, and draw_settings and the tab painters
 * pick them up by index. The order and number of rows in items_of must therefore match the drawing
 * code exactly. The settings are only read here; the buttons are registered with the canvas under
 * their ids.
 */
#include "menu/settings_screen.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "menu/button.h"
#include "menu/font.h"
#include "menu/main_menu.h"
#include "menu/shapes.h"
#include "menu/utf8.h"

namespace vesk::menu {

namespace {

constexpr Rgba SETTINGS_SCREEN_FRAME{0.22f, 0.55f, 0.75f, 0.85f};
constexpr Rgba SELECTED{0.55f, 1.0f, 0.65f, 1.0f};
constexpr Rgba SETTINGS_SCREEN_TITLE{0.35f, 0.85f, 1.0f, 1.0f};
constexpr Rgba TEXT{0.92f, 1.0f, 1.0f, 1.0f};
constexpr Rgba SECTION{0.75f, 0.9f, 1.0f, 0.95f};
constexpr Rgba NOTE{0.62f, 0.78f, 0.85f, 0.85f};
constexpr Rgba QUALITY_NOTE{0.7f, 0.9f, 0.8f, 0.9f};
constexpr Rgba PACK_STATUS{0.95f, 0.85f, 0.55f, 0.95f};
constexpr Rgba PACK_LABEL{0.85f, 0.97f, 1.0f, 1.0f};
constexpr Rgba WARNING{1.0f, 0.6f, 0.5f, 0.95f};
constexpr Rgba BACK{1.0f, 0.58f, 0.22f, 1.0f};
constexpr Rgba BACK_LABEL{1.0f, 0.9f, 0.82f, 1.0f};
constexpr Rgba ACCESS_LABEL{1.0f, 0.95f, 0.85f, 1.0f};
constexpr Rgba SHADOW{0.0f, 0.06f, 0.1f, 0.9f};
// Limits both the rows reserved by items_of and the buttons drawn by draw_display_tab; the two
// loops must share it.
constexpr size_t MAX_PACKS = 5;

// A row before fitting: the gap above it and its height at full size. A flexible row has neither
// and takes whatever height is left over.
struct Item {
    float gap = 0.0f;
    float h = 0.0f;
    bool flexible = false;
};

// Pixel size for a label of n characters: 40 % of the box height over seven glyph rows, reduced
// when the text would exceed 82 % of the box width. With h = 70 the start is 4; if the text is
// then 400 wide and w is 250, the room is 205 and the result 205 * 4 / 400 = 2.05. It does not go
// below 1.
float label_pixel(size_t n, float w, float h) {
    const float p0 = std::max(0.4f * h / 7.0f, 1.2f);
    const float w0 = std::max(text_width(n, p0), 1.0f);
    const float r = std::max(0.82f * w, 1.0f);
    return r < w0 ? std::max(r * p0 / w0, 1.0f) : p0;
}

// Lists the rows from top to bottom at full size. Index 0 is the title, 1 the tab bar, and the
// tab's own rows start at 2, which is the index the painters count from. A row added here needs a
// matching draw call at the same place, or the rows after it shift.
std::vector<Item> items_of(const SettingsLayout& l, const SettingsView& v) {
    const float pad = l.pad;
    const float L = 7.0f * l.px;
    // Height of a stepper row: the square buttons plus nine text pixels for the caption above
    // them. Painter::stepper subtracts the same nine to get the squares back.
    const float S = std::max(0.76f * l.rowh, 24.0f) + 9.0f * l.px;
    const float E = 7.4f * l.ep;
    const float R = l.rowh;
    const float P = std::max(0.8f * l.rowh, 26.0f);
    std::vector<Item> items{{0.0f, 7.0f * l.tp}, {2.0f * pad, std::max(0.72f * l.rowh, 24.0f)}};
    const auto add = [&](float gap, float h) { items.push_back({gap, h}); };
    switch (v.tab) {
        case 1:
            add(3.5f * pad, S);
            for (int i = 0; i < 3; ++i) add(2.0f * pad, S);
            break;
        case 2:
            add(3.5f * pad, S);
            add(pad, E);
            add(3.5f * pad, S);
            add(pad, E);
            break;
        case 3:
            add(3.5f * pad, R);
            add(pad, E);
            break;
        default:
            add(3.5f * pad, L);
            add(pad, R);
            add(pad, E);
            add(3.5f * pad, R);
            add(pad, E);
            add(3.5f * pad, L);
            add(pad, R);
            add(pad, E);
            add(3.5f * pad, L);
            add(pad, R);
            add(pad, 1.45f * l.rowh);
            add(pad, E);
            // The pack rows exist only with a quality other than 0; draw_display_tab returns early
            // on the same condition.
            if (v.quality != 0) {
                add(3.5f * pad, L);
                if (v.grant_access) add(2.0f * pad, R);
                // An empty pack list still reserves one row, which holds the message that none
                // were found.
                for (size_t i = 0; i < std::min(std::max<size_t>(v.packs.size(), 1), MAX_PACKS); ++i) add(pad, P);
            }
            break;
    }
    // The spacer pushes the back button to the bottom when the rows leave height over. The back
    // button has to stay last, since draw_settings finds it with items.back().
    items.push_back({0.0f, 0.0f, true});
    items.push_back({2.0f * pad, R});
    return items;
}

// Drawing helpers shared by the tabs. It holds references to the canvas and the layout, so it must
// not outlive the draw_settings call that creates it.
struct Painter {
    UiCanvas& c;
    const SettingsLayout& l;
    float pulse;

    // The index is not checked, so it must belong to a row that items_of added for the same view.
    const PlacedItem& row(size_t i) const { return l.items[i]; }

    void header(std::string_view text, const PlacedItem& r, const Rgba& color) {
        // The glyph size follows the placed row height, so headers shrink with the column;
        // fit_pixel also takes the character count and the inner width into account.
        const float q = fit_pixel(char_count(text), std::max(r.h / 7.0f, 1.5f), l.IW);
        draw_shadowed_text(c, text, l.cx - text_width(text, q) / 2.0f, r.top, q, color, SHADOW);
    }
    void note(std::string_view text, const PlacedItem& r, const Rgba& color = NOTE) {
        // ep is the full-size note pixel, so it needs the factor k that the row height already
        // contains.
        draw_fitted_label(c, text, l.cx, r.top, r.top + r.h, 0.9f * l.IW, l.ep * l.k, color, SHADOW);
    }
    void choice(float x, float w, const PlacedItem& r, std::string_view label, UiButton id, bool selected) {
        // The selected option has a steady, opaque border, while the others pulse.
        draw_label_button(c, x, r.top, w, r.h, label, id, selected ? SELECTED : SETTINGS_SCREEN_FRAME, TEXT, SHADOW,
                          selected ? 1.0f : pulse);
    }
    void two(const PlacedItem& r, std::string_view a, UiButton ia, bool sa, std::string_view b, UiButton ib, bool sb) {
        // Two equal halves of the column with one pad between them, so both outer edges line up
        // with full-width rows.
        const float w = std::max((l.CW - l.pad) / 2.0f, 1.0f);
        choice(l.x0, w, r, a, ia, sa);
        choice(l.x0 + w + l.pad, w, r, b, ib, sb);
    }
    void stepper(const PlacedItem& r, std::string_view label, std::string_view value, float fraction, UiButton minus,
                 UiButton plus) {
        // The caption pixel shrinks by k like the row, which keeps the subtraction below in step
        // with items_of. At 1920x1080, scale 1 and k = 1, a sound row is 134.6 high, the caption
        // takes 64.8 and the squares get 69.8.
        const float p = l.px * l.k;
        draw_stepper(c, l.cx, r.top, l.CW, std::max(r.h - 9.0f * p, 18.0f), label, value, fraction, minus, plus,
                     SELECTED, SETTINGS_SCREEN_FRAME, SHADOW, p, pulse);
    }
    void volume(const PlacedItem& r, std::string_view label, uint8_t vol, UiButton minus, UiButton plus) {
        // The volume is a percentage, so 100 fills the bar. A larger value would show in the
        // caption, but draw_stepper clamps the fill.
        stepper(r, label, fmt::format("{}%", vol), static_cast<float>(vol) / 100.0f, minus, plus);
    }
};

void draw_display_tab(Painter& d, const SettingsView& v) {
    const SettingsLayout& l = d.l;
    // Each row drawn advances i by one, in the order of the default branch of items_of. Branches
    // that replace one another, such as the two frame-size steppers, must use up the same number
    // of rows.
    size_t i = 2;
    d.header("КАЧЕСТВО КАРТ", d.row(i++), SECTION);
    d.two(d.row(i++), "СТАРОЕ ЛЕГКОЕ", UiButton::SettingsQualityLegacy, v.quality == 0, "НАУЧНОЕ ПАК",
          UiButton::SettingsQualityPack, v.quality != 0);
    d.note(v.quality == 0 ? "ЛЕГКИЕ ТЕКСТУРЫ ИЗ КОМПЛЕКТА ИГРЫ, ПАК НЕ НУЖЕН"
                          : "НАУЧНЫЕ ВЫСОТЫ И СНИМКИ ИЗ ПАПКИ ПАКА НА ДИСКЕ",
           d.row(i++), QUALITY_NOTE);
    d.choice(l.x0, l.CW, d.row(i++),
             v.vsync ? "ВЕРТИКАЛЬНАЯ СИНХРОНИЗАЦИЯ: ВКЛ" : "ВЕРТИКАЛЬНАЯ СИНХРОНИЗАЦИЯ: ВЫКЛ", UiButton::SettingsVsync,
             v.vsync);
    d.note("УБИРАЕТ РАЗРЫВЫ КАДРА - ОГРАНИЧИВАЕТ ЧАСТОТУ КАДРОВ ЧАСТОТОЙ ЭКРАНА", d.row(i++));
    d.header("ТЕНИ", d.row(i++), SECTION);
    {
        const PlacedItem& r = d.row(i++);
        const float w = std::max((l.CW - 2.0f * l.pad) / 3.0f, 1.0f);
        const std::array<std::string_view, 3> labels = {"ВЫКЛ", "ПЯТНА", "ПОЛНЫЕ"};
        const std::array<UiButton, 3> ids = {UiButton::SettingsShadowsOff, UiButton::SettingsShadowsBlobs,
                                             UiButton::SettingsShadowsFull};
        // Values above 2 highlight the last button, in agreement with shadow_note, which gives
        // them the text for full shadows.
        const int level = std::min<int>(v.shadows, 2);
        for (int b = 0; b < 3; ++b)
            d.choice(l.x0 + static_cast<float>(b) * (w + l.pad), w, r, labels[b], ids[b], level == b);
    }
    d.note(shadow_note(v.shadows), d.row(i++));
    d.header("РАЗРЕШЕНИЕ СЦЕНЫ", d.row(i++), SECTION);
    d.two(d.row(i++), "АВТО", UiButton::SettingsRenderScaleAuto, v.render_scale == 0, "ВРУЧНУЮ",
          UiButton::SettingsRenderScaleManual, v.render_scale != 0);
    // Zero means automatic: the bar stays empty and a text stands in for the percentage, but both
    // stepper buttons are still registered.
    if (v.render_scale == 0)
        d.stepper(d.row(i++), "РАЗМЕР КАДРА", "ПОДБИРАЕТСЯ САМ", 0.0f, UiButton::SettingsRenderScaleDown,
                  UiButton::SettingsRenderScaleUp);
    else
        d.stepper(d.row(i++), "РАЗМЕР КАДРА", fmt::format("{} %", v.render_scale),
                  std::clamp((static_cast<float>(v.render_scale) - 40.0f) / 60.0f, 0.0f, 1.0f),
                  UiButton::SettingsRenderScaleDown, UiButton::SettingsRenderScaleUp);
    d.note(resolution_note(v.render_scale), d.row(i++));
    if (v.quality == 0) return;

    {
        const PlacedItem& r = d.row(i++);
        const float q = fit_pixel(char_count(v.pack_status), std::max(r.h / 7.0f, 1.5f), l.IW);
        draw_shadowed_text(d.c, v.pack_status, l.cx - text_width(v.pack_status, q) / 2.0f, r.top, q, PACK_STATUS,
                           SHADOW);
    }
    if (v.grant_access) {
        // i advances only after both uses of this row, and only when the button is shown, as in
        // items_of.
        draw_label_button(d.c, l.x0, d.row(i).top, l.CW, d.row(i).h, "РАЗРЕШИТЬ ДОСТУП К ФАЙЛАМ",
                          UiButton::SettingsGrantAccess, BACK, ACCESS_LABEL, SHADOW, d.pulse);
        ++i;
    }
    if (v.packs.empty()) {
        // Uses the single row that items_of reserves for an empty list.
        const PlacedItem& r = d.row(i);
        draw_fitted_label(d.c, "ПАКИ НЕ НАЙДЕНЫ: ПОЛОЖИ ПАПКУ ПАКА В ТИПОВОЕ МЕСТО", l.cx, r.top, r.top + r.h, l.IW,
                          std::max(r.h / 7.4f, 1.5f), WARNING, SHADOW);
        return;
    }
    // Pack buttons may be wider than the column, up to 1.6 times the short side, to leave more of
    // a path readable.
    const float pw = std::min(l.IW, 1.6f * l.m);
    for (size_t p = 0; p < std::min(v.packs.size(), MAX_PACKS); ++p, ++i) {
        const PlacedItem& r = d.row(i);
        // The id is the number of SettingsPack0 plus the index, so the kinds for all MAX_PACKS
        // buttons must be numbered consecutively.
        const UiButton id{static_cast<UiButtonKind>(UiButton(UiButton::SettingsPack0).number() + p)};
        draw_label_button(d.c, l.cx - pw / 2.0f, r.top, pw, r.h, pack_label(v.packs[p].path, pw, r.h), id,
                          v.packs[p].chosen ? SELECTED : SETTINGS_SCREEN_FRAME, PACK_LABEL, SHADOW, v.packs[p].chosen ? 1.0f : 0.8f);
    }
}

void draw_controls_tab(Painter& d, const SettingsView& v, bool touch) {
    // items_of does not know about touch: both variants share the same four rows, at indices 2 to
    // 5, sized for two steppers with a note under each.
    if (touch) {
        d.stepper(d.row(2), "ЗАДЕРЖКА РАМКИ ВЫДЕЛЕНИЯ МС", fmt::format("{} МС", v.longpress_ms),
                  std::min(static_cast<float>(std::max<int64_t>(int64_t{v.longpress_ms} - 150, 0)) / 850.0f, 1.0f),
                  UiButton::SettingsLongpressDown, UiButton::SettingsLongpressUp);
        d.note("СКОЛЬКО ДЕРЖАТЬ ПАЛЕЦ ДО ПОЯВЛЕНИЯ РАМКИ ВЫДЕЛЕНИЯ", d.row(3));
        d.volume(d.row(4), "ИНЕРЦИЯ ПАНОРАМЫ ВБЛИЗИ", v.pan_inertia_near, UiButton::SettingsPanInertiaDown,
                 UiButton::SettingsPanInertiaUp);
        d.note("НАСКОЛЬКО КАРТА ПРОДОЛЖАЕТ ЕХАТЬ ПОСЛЕ СВАЙПА У САМОЙ ЗЕМЛИ", d.row(5));
        return;
    }
    d.header("УПРАВЛЕНИЕ МЫШЬЮ", d.row(2), SECTION);
    d.note("ЛЕВАЯ КНОПКА - ВЫДЕЛИТЬ, ПРОТЯЖКА - РАМКА ОТРЯДА", d.row(3));
    d.note("ПРАВАЯ КНОПКА - ПРИКАЗ ИДТИ ИЛИ АТАКОВАТЬ", d.row(4));
    d.note("КОЛЕСО - ЗУМ, СРЕДНЯЯ КНОПКА ИЛИ ПРОБЕЛ - ПАНОРАМА", d.row(5));
    // The fourth note has no row of its own: it follows the third at the same spacing.
    const PlacedItem after{d.row(5).top + d.row(5).h + d.l.pad * d.l.k, d.row(5).h};
    d.note("F12 - СКРИНШОТ, ESC - МЕНЮ", after);
}

}  // namespace

std::string_view shadow_note(uint8_t shadows) {
    // Only 0 and 1 are told apart; every higher value counts as full shadows.
    if (shadows == 0) return "БЕЗ ТЕНЕЙ - САМЫЙ ЛЕГКИЙ РЕЖИМ ДЛЯ СЛАБЫХ ТЕЛЕФОНОВ";
    if (shadows == 1) return "МЯГКОЕ ПЯТНО ПОД КАЖДЫМ ОБЪЕКТОМ - ПОЧТИ БЕСПЛАТНО";
    return "ПЯТНА ПЛЮС НАСТОЯЩИЕ ТЕНИ ВБЛИЗИ - НЕМНОГО ДОРОЖЕ";
}

std::string_view resolution_note(uint8_t scale) {
    // Zero must be tested first, since it stands for automatic and would otherwise pass as a scale
    // below 60. The remaining bands are 1 to 59, 60 to 89, and 90 upwards.
    if (scale == 0) return "ИГРА САМА ПОДБИРАЕТ РАЗМЕР КАДРА: НА ТЕЛЕФОНЕ ПО НАГРУЗКЕ, НА ПК ПОЛНЫЙ";
    if (scale < 60) return "МАКСИМУМ ФПС ДЛЯ СЛАБЫХ ТЕЛЕФОНОВ - КАРТИНКА МЯГКАЯ";
    if (scale < 90) return "МЯГЧЕ КАРТИНКА - ЗАМЕТНО ВЫШЕ ФПС (ЗАМЕР: 55 % ДАЛ ПОЧТИ ВДВОЕ)";
    return "МАКСИМАЛЬНАЯ ЧЕТКОСТЬ - САМЫЙ ТЯЖЕЛЫЙ РЕЖИМ, НА ТЕЛЕФОНЕ ФПС УПАДЕТ";
}

// Derives the sizes from the canvas, sums the fixed rows, then places all rows in a second pass.
// The sum has to be complete first, because both the shrink factor and the spacer height depend on
// it.
SettingsLayout settings_layout(uint32_t width, uint32_t height, float ui_scale, const SettingsView& v) {
    SettingsLayout l;
    // A canvas size of 0 counts as 1, which keeps the later sizes and divisions away from zero.
    l.W = static_cast<float>(std::max<uint32_t>(width, 1));
    l.H = static_cast<float>(std::max<uint32_t>(height, 1));
    l.m = std::min(l.W, l.H);
    l.s = std::min(ui_scale, 1.2f);
    l.pad = std::max(0.016f * l.m * l.s, 6.0f);
    l.rowh = std::max(0.085f * l.m * l.s, 34.0f);
    l.tp = std::max(l.s * l.m / 110.0f, 3.0f);
    l.px = std::max(l.s * l.m / 150.0f, 2.0f);
    l.ep = 0.52f * l.px;
    // Inner width: the frame margin of 0.045 H and two pads are taken off on each side. The
    // available height A below is reduced by the same amounts.
    l.IW = std::max(l.W - 0.09f * l.H - 4.0f * l.pad, 1.0f);
    l.CW = std::min(0.62f * l.m * l.s, l.IW);
    l.cx = l.W / 2.0f;
    l.x0 = l.cx - l.CW / 2.0f;
    // A quarter of the inner width after three gaps, but at most 0.3 of the short side, so the
    // tabs do not stretch on wide screens.
    l.tw = std::min((l.IW - 3.0f * l.pad) / 4.0f, 0.3f * l.m);

    const std::vector<Item> items = items_of(l, v);
    const float top = 0.045f * l.H + 2.0f * l.pad;
    l.A = std::max(l.H - 0.09f * l.H - 4.0f * l.pad, 1.0f);
    size_t flexible = 0;
    for (const Item& it : items) {
        if (it.flexible) ++flexible;
        else l.F += it.gap + it.h;
    }
    // Too tall a column shrinks, gaps included. At 1920x1080, scale 1 and quality 0, the display
    // tab needs about 1438 of 914 available, so k is about 0.64. Columns that fit keep k at 1 and
    // are not enlarged.
    l.k = l.F > l.A && l.F > 0.0f ? std::min(std::max(l.A / l.F, 0.2f), 1.0f) : 1.0f;
    // The leftover height goes to the spacer: the fourth tab at the same size needs about 493 of
    // 914, so the spacer gets about 421. When the column is shrunk, this is 0.
    const float f = l.F < l.A && flexible > 0 ? (l.A - l.F) / static_cast<float>(flexible) : 0.0f;
    float y = top;
    for (const Item& it : items) {
        if (it.flexible) {
            // The spacer is placed too, although nothing is drawn in it, so indices here stay
            // equal to those of items_of.
            l.items.push_back({y, f});
            y += f;
            continue;
        }
        y += it.gap * l.k;
        l.items.push_back({y, it.h * l.k});
        y += it.h * l.k;
    }
    return l;
}

// Shortens a path from the front, since its end tells the folders apart better. Lengths are
// counted in characters and cut with next_char, so a multi-byte character is not split.
std::string pack_label(std::string_view path, float w, float h) {
    const float p1 = label_pixel(1, w, h);
    // The number of characters that fit into 90 % of the width at the largest label size, taking
    // six pixels per character. With w = 600 and h = 70 the pixel is 4, so c = 540 / 24 rounded
    // down, which is 22.
    const size_t c = static_cast<size_t>(std::floor(0.9f * w / (6.0f * p1)));
    const size_t n = char_count(path);
    // With room for fewer than two characters the ellipsis would leave nothing of the path, so it
    // is returned whole.
    if (c < 2 || n <= c) return std::string(path);
    size_t start = 0;
    // Leaves c - 1 characters, so that the ellipsis makes c in total: 30 characters with c = 22
    // lose the first 9.
    for (size_t skip = 0; skip < n - (c - 1); ++skip) next_char(path, start);
    return fmt::format("…{}", path.substr(start));
}

void draw_label_button(UiCanvas& c, float x, float y, float w, float h, std::string_view label, UiButton id,
                       const Rgba& border, const Rgba& text, const Rgba& shadow, float alpha) {
    draw_button(c, x, y, w, h, border, alpha);
    const float p = label_pixel(char_count(label), w, h);
    draw_shadowed_text(c, label, x + w / 2.0f - text_width(label, p) / 2.0f, y + h / 2.0f - 3.5f * p, p, text, shadow);
    // The registered area is the drawn rectangle, so a change to one must be made to the other.
    register_button(c, x, y, w, h, id, {1.0f, 1.0f, 1.0f});
}

void draw_stepper(UiCanvas& c, float cx, float y, float w, float b, std::string_view label, std::string_view value,
                  float fraction, UiButton minus, UiButton plus, const Rgba& fill, const Rgba& border,
                  const Rgba& shadow, float p, float alpha) {
    const std::string caption = fmt::format("{}: {}", label, value);
    const float pc = fit_pixel(char_count(caption), p, w);
    // A caption that had to shrink is moved down by half the height it lost, which keeps it
    // centred in its line of seven p.
    draw_shadowed_text(c, caption, cx - text_width(caption, pc) / 2.0f, y + 3.5f * (p - pc), pc,
                       {0.9f, 1.0f, 1.0f, 1.0f}, shadow);
    // Seven p of caption and two p of space.
    const float by = y + 9.0f * p;
    const float xl = cx - w / 2.0f;
    const float g = 0.18f * b;
    // The bar takes what the two squares and their gaps leave: w = 600 and b = 50 give g = 9 and
    // bw = 600 - 118 = 482.
    const float bw = std::max(w - 2.0f * (b + g), 1.0f);
    const auto square = [&](float x, std::string_view glyph, UiButton id) {
        draw_button(c, x, by, b, b, border, alpha);
        const float q = std::max(0.42f * b / 7.0f, 1.5f);
        // Centres a glyph five pixels wide and seven high, hence the halves 2.5 and 3.5.
        draw_shadowed_text(c, glyph, x + b / 2.0f - 2.5f * q, by + b / 2.0f - 3.5f * q, q, {1, 1, 1, 1}, shadow);
        register_button(c, x, by, b, b, id, {1.0f, 1.0f, 1.0f});
    };
    square(xl, "-", minus);
    const float bx = xl + b + g;
    c.rect(bx, by, bx + bw, by + b, {0.02f, 0.06f, 0.1f, 0.5f});
    // Clamping keeps the fill inside the bar whatever the caller passes; at 0 no fill is drawn.
    const float f = std::clamp(fraction, 0.0f, 1.0f) * bw;
    if (f > 0.0f) c.rect(bx, by, bx + f, by + b, fill);
    draw_corner_marks(c, bx, by, bw, b, 0.25f * b, std::max(0.05f * b, 2.0f), border);
    square(bx + bw + g, "+", plus);
}

void draw_settings(UiCanvas& c, uint32_t width, uint32_t height, float t, const SettingsView& v) {
    c.begin(width, height);
    // The same view must be used for layout and drawing, because the tab, quality, access flag and
    // pack count decide which rows exist.
    const SettingsLayout l = settings_layout(width, height, c.ui_scale, v);
    Painter d{c, l, menu_pulse(t)};
    draw_screen_frame(c, l.W, l.H);
    {
        const PlacedItem& r = l.items[0];
        const float q = std::max(r.h / 7.0f, 2.0f);
        // The 9 is the character count of the title and has to change with the text.
        draw_shadowed_text(c, "НАСТРОЙКИ", l.cx - text_width(9, q) / 2.0f, r.top, q, SETTINGS_SCREEN_TITLE, SHADOW);
    }
    {
        const PlacedItem& r = l.items[1];
        const std::array<std::string_view, 4> labels = {"ЭКРАН", "ЗВУК", "УПРАВЛЕНИЕ", "ОПЫТЫ"};
        const std::array<UiButton, 4> ids = {UiButton::SettingsTabGeneral, UiButton::SettingsTabAudio,
                                             UiButton::SettingsTabControls, UiButton::SettingsTabExperimental};
        const float x = l.cx - (4.0f * l.tw + 3.0f * l.pad) / 2.0f;
        for (uint8_t i = 0; i < 4; ++i) {
            // A tab number above 3 matches no button, yet the default branch below still draws the
            // display rows, for which items_of reserves space in the same way.
            const bool open = v.tab == i;
            draw_label_button(c, x + i * (l.tw + l.pad), r.top, l.tw, r.h, labels[i], ids[i], open ? SETTINGS_SCREEN_TITLE : SETTINGS_SCREEN_FRAME,
                              TEXT, SHADOW, open ? 1.0f : d.pulse);
        }
    }
    switch (v.tab) {
        case 1:
            // The sound rows are addressed directly as 2 to 5, the four steppers that items_of
            // adds for this tab.
            d.volume(l.items[2], "МУЗЫКА", v.music_vol, UiButton::SettingsVolMusicDown, UiButton::SettingsVolMusicUp);
            d.volume(l.items[3], "ВЕТЕР", v.wind_vol, UiButton::SettingsVolWindDown, UiButton::SettingsVolWindUp);
            d.volume(l.items[4], "ШАГИ", v.steps_vol, UiButton::SettingsVolStepsDown, UiButton::SettingsVolStepsUp);
            d.volume(l.items[5], "ЭФФЕКТЫ - ВЫСТРЕЛЫ/СТРОЙКА", v.fx_vol, UiButton::SettingsVolFxDown,
                     UiButton::SettingsVolFxUp);
            break;
        case 2: draw_controls_tab(d, v, c.touch_layout); break;
        case 3:
            d.choice(l.x0, l.CW, l.items[2],
                     v.tilt_buildings ? "НАКЛОН ОБЪЕКТОВ ПО РЕЛЬЕФУ: ВКЛ" : "НАКЛОН ОБЪЕКТОВ ПО РЕЛЬЕФУ: ВЫКЛ",
                     UiButton::SettingsTiltBuildings, v.tilt_buildings);
            d.note("ЗДАНИЯ ЗАЛЕЖИ И ТЕССАРИНЫ ПОВТОРЯЮТ УКЛОН ПОВЕРХНОСТИ - ВИДНА ФОРМА СВЕРХУ", l.items[3]);
            break;
        default: draw_display_tab(d, v); break;
    }
    const PlacedItem& back = l.items.back();
    // Half the column, but at least 2.5 times the button's height and never wider than the inner
    // width.
    const float bw = std::min(std::max(l.CW / 2.0f, 2.5f * back.h), l.IW);
    draw_label_button(c, l.cx - bw / 2.0f, back.top, bw, back.h, "НАЗАД", UiButton::SettingsBack, BACK, BACK_LABEL,
                      SHADOW, d.pulse);
}

}  // namespace vesk::menu

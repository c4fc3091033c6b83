/*
 * Draws the ship's help panel as a dimmed backdrop, a fixed title and two close buttons, with a
 * column of text and sketches scrolling between them. hopper_help_layout derives all shared
 * measures from the window size alone, and the drawing code reads them from there.
 * draw_hopper_help walks down the column with a running y, each section starting from the end of
 * the one before, while Scroller drops whatever does not fit the window T..B whole. The total
 * height found on the way gives the scrollbar and the returned scroll range, so positions must
 * advance even for items that are not drawn.
 */
#include "menu/hopper_help.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "menu/cockpit_sections.h"
#include "menu/font.h"
#include "menu/shapes.h"

namespace vesk::menu {

namespace {

constexpr Rgba HOPPER_HELP_ACCENT{0.55f, 0.95f, 1.0f, 1.0f};
constexpr Rgba BODY{0.87f, 0.96f, 1.0f, 1.0f};
constexpr Rgba STEP_TEXT{1.0f, 0.86f, 0.42f, 1.0f};
constexpr Rgba SKETCH{0.7f, 0.95f, 1.0f, 1.0f};
constexpr uint8_t DOT = 255;  // a control row without an arrow

// The drawing code places the picture 3 line steps plus a gap below the first of these lines, so
// adding or removing one means changing that 3 as well. The step and console lines have the same
// tie, with 5 and 3.
constexpr std::array<std::string_view, 4> LEVEL_LINES = {
    "Высоту дюзы RCS держат САМИ - корабль не падает.", "Чтобы лететь вперёд к далёкой точке: наклони НОС",
    "к горизонту (0-30 гр) и дай ТЯГУ - разгонишься", "горизонтально. RCS вверх/вниз меняют высоту."};
constexpr std::array<std::string_view, 6> STEP_LINES = {
    "1. Взлёт: задери НОС и дай ТЯГУ (или RCS ВВЕРХ).", "2. В воздухе высота держится сама — не упадёшь.",
    "3. Опусти НОС почти к горизонту (индикатор слева).", "4. Дай полную ТЯГУ — разгон вперёд к цели.",
    "5. Над целью: RCS ВНИЗ, чтобы снизиться и сесть.", "6. Нажми ВЫЙТИ — корабль сядет автоматически."};
// The marker is either DOT or a direction handed to draw_arrow_mark; the rows use 0 for up, 1 for
// down, 2 for left and 3 for right.
struct ControlRow {
    std::string_view text;
    uint8_t marker;
};
// Both row tables need the same length: draw_hopper_help picks one with a conditional expression
// bound to a single reference, which requires one array type.
constexpr std::array<ControlRow, 8> KEY_ROWS = {{{"R - нос вверх     F - нос вниз (тангаж)", 0},
                                                 {"A / D - рыскание (поворот курса)", DOT},
                                                 {"W / S - больше / меньше тяги", DOT},
                                                 {"SPACE - набрать высоту   CTRL - снизиться", 0},
                                                 {"Q - крен влево     E - крен вправо", 2},
                                                 {"МЫШЬ - поворот камеры обзора (не корабля)", DOT},
                                                 {"1-5 - выбор камеры   H - эта справка", DOT},
                                                 {"T - автогоризонт     ESC - выход/посадка", DOT}}};
constexpr std::array<ControlRow, 8> TOUCH_ROWS = {{{"ДЖОЙСТИК СЛЕВА - наклон носа и рыскание", DOT},
                                                   {"СЛАЙДЕР СПРАВА - тяга главного двигателя", DOT},
                                                   {"RCS ВВЕРХ - набрать высоту (иначе держится сама)", 0},
                                                   {"RCS ВНИЗ - снизиться / сесть", 1},
                                                   {"КРЕН ВЛЕВО - наклон корпуса влево", 2},
                                                   {"КРЕН ВПРАВО - наклон корпуса вправо", 3},
                                                   {"СВАЙП СПРАВА - поворот камеры обзора", DOT},
                                                   {"ВКЛАДКИ ВВЕРХУ - выбор камеры (нос/бок/низ)", DOT}}};
constexpr std::array<std::string_view, 4> CONSOLE_LINES = {
    "ВЫСОТА / СКОРОСТЬ / ВЕРТИКАЛЬ / КУРС - слева.", "ПАД - азимут и дистанция до своей площадки.",
    "ДВИГАТЕЛЬ - топливо и тяга; следи за топливом.", "АВТОГОРИЗОНТ - плавно выравнивает нос к горизонту."};
constexpr std::array<std::string_view, 5> TAB_NAMES = {"НОС", "ПРАВ", "КОРМА", "ЛЕВ", "НИЗ"};

void hopper_help_frame(UiCanvas& c, float x, float y, float w, float h, float e, const Rgba& color) {
    c.rect(x, y, x + w, y + e, color);
    c.rect(x, y + h - e, x + w, y + h, color);
    c.rect(x, y, x + e, y + h, color);
    c.rect(x + w - e, y, x + w, y + h, color);
}

// Appends whole items only: an item crossing the scroll window's edge is skipped, not clipped.
struct Scroller {
    // Both members are references, so the canvas and the layout must outlive the scroller.
    UiCanvas& c;
    const HopperHelpLayout& l;
    // Both edges are inclusive. Skipping partly visible items keeps them off the title and the
    // bottom button, but an item taller than the window is not shown at any scroll position.
    bool visible(float top, float height) const { return l.T <= top && top + height <= l.B; }
    void text(std::string_view s, float y, float p, const Rgba& color) const {
        if (visible(y, 7.0f * p)) draw_text(c, s, l.ix, y, p, color);
    }
    // A heading and its rule; returns the section's first line.
    float heading(std::string_view s, float y) const {
        text(s, y, l.s, HOPPER_HELP_ACCENT);
        // The glyphs are 7 dots high, so the rule sits 0.6 dots below them. It is tested
        // separately from the text, and either can be visible without the other.
        const float ry = y + 7.6f * l.s;
        // Testing with bt is enough, because bt is at least 2 and the drawn thickness, the larger
        // of 0.7·bt and 1.5, stays below it.
        if (visible(ry, l.bt)) c.rect(l.ix, ry, l.ix + l.iw, ry + std::max(0.7f * l.bt, 1.5f), {0.3f, 0.6f, 0.7f, 0.7f});
        return y + 9.2f * l.s;
    }
};

// The caller tests only the span top..top + h before drawing, so everything in the sketch has to
// stay within it at each window size.
void draw_picture(UiCanvas& c, const HopperHelpLayout& l, float top, float h) {
    const float ix = l.ix;
    const float iw = l.iw;
    const float bt = l.bt;
    const float p = l.p;
    c.rect(ix, top, ix + iw, top + h, {0.02f, 0.05f, 0.09f, 1.0f});
    c.rect(ix, top, ix + iw, top + bt, {0.25f, 0.55f, 0.65f, 0.8f});
    c.rect(ix, top + h - bt, ix + iw, top + h, {0.25f, 0.55f, 0.65f, 0.8f});
    // The ground line is the anchor: the ship sketch, its caption below and the arrows beside it
    // are placed from g and R, so they move together when the height changes.
    const float g = top + 0.72f * h;
    c.rect(ix + 2.0f * bt, g, ix + 2.0f * bt + iw - 4.0f * bt, g + std::max(0.018f * h, 2.0f), {0.72f, 0.46f, 0.32f, 0.95f});
    const float R = 0.24f * h;
    const float bx = ix + 0.17f * iw;
    const float by = g - 1.15f * R;
    // 0.35 radians is about 20°, the angle named in the caption below; the two should change
    // together.
    draw_attitude_bar(c, bx, by, R, 0.35f, SKETCH);
    const float q = 0.9f * p;
    draw_text(c, "НОС 20°", bx - (48.0f * q - q) / 2.0f, g + 1.2f * p, q, {0.8f, 0.9f, 1.0f, 1.0f});
    draw_arrow_mark(c, ix + 0.66f * iw, by, 0.15f * h, 3, SKETCH);
    draw_text(c, "ЛЕТИШЬ ВПЕРЁД", ix + 0.42f * iw, by - 0.3f * h, p, {1.0f, 0.63f, 0.28f, 1.0f});
    draw_arrow_mark(c, bx + 1.5f * R, by - 0.3f * R, 0.1f * h, 0, SKETCH);
    draw_text(c, "ВЫСОТА ДЕРЖИТСЯ САМА", ix + 3.0f * bt, top + bt + 0.6f * p, p, {0.5f, 1.0f, 0.66f, 1.0f});
}

void draw_control_row(UiCanvas& c, const HopperHelpLayout& l, const ControlRow& row, float y) {
    const float k = l.k;
    c.rect(l.ix, y, l.ix + k, y + k, {0.06f, 0.17f, 0.24f, 1.0f});
    hopper_help_frame(c, l.ix, y, k, k, std::max(0.06f * k, 1.5f), {0.5f, 0.9f, 1.0f, 1.0f});
    const Rgba mark{0.9f, 0.98f, 1.0f, 1.0f};
    const float cx = l.ix + k / 2.0f;
    const float cy = y + k / 2.0f;
    if (row.marker == DOT) c.rect(cx - 0.08f * k, cy - 0.08f * k, cx + 0.08f * k, cy + 0.08f * k, mark);
    else draw_arrow_mark(c, cx, cy, 0.28f * k, row.marker, mark);
    // The text starts half a margin right of the key square and is centred on the square's height.
    // The fit of p in hopper_help_layout reserves k + 0.8·d for this indent.
    draw_text(c, row.text, l.ix + k + 0.5f * l.d, y + (k - 7.0f * l.p) / 2.0f, l.p, BODY);
}

void draw_tab_strip(UiCanvas& c, const HopperHelpLayout& l, float top, float h) {
    // Five tabs and four gaps of 0.4·d fill the width exactly, hence 1.6·d; a change in the number
    // of tabs changes both constants.
    const float w = (l.iw - 1.6f * l.d) / 5.0f;
    // Glyphs take 40% of the strip's height within limits: a strip 50 high gives 20 / 7, about
    // 2.86 per dot.
    const float u = std::min(std::max(0.4f * h / 7.0f, 2.0f), 4.5f);
    for (size_t i = 0; i < TAB_NAMES.size(); ++i) {
        const float x = l.ix + static_cast<float>(i) * (w + 0.4f * l.d);
        // The strip is only an illustration: the first tab is shown lit and no buttons are
        // registered.
        const bool on = i == 0;
        c.rect(x, top, x + w, top + h, on ? Rgba{0.12f, 0.42f, 0.52f, 1.0f} : Rgba{0.04f, 0.14f, 0.2f, 1.0f});
        if (on) c.rect(x, top, x + w, top + std::max(1.4f * l.bt, 2.0f), {0.5f, 1.0f, 0.95f, 1.0f});
        draw_text(c, TAB_NAMES[i], x + (w - text_width(TAB_NAMES[i], u)) / 2.0f, top + (h - 7.0f * u) / 2.0f, u,
                  on ? Rgba{0.9f, 1.0f, 1.0f, 1.0f} : Rgba{0.6f, 0.75f, 0.82f, 1.0f});
    }
}

}  // namespace

// The order of assignments matters, since later measures build on earlier ones: d gives iw, iw and
// k give p, p limits t and s, and t sets the title height from which T follows.
HopperHelpLayout hopper_help_layout(uint32_t width, uint32_t height) {
    HopperHelpLayout l;
    // A zero width or height, as a minimised window may report, counts as 1, which keeps the sides
    // positive.
    l.W = static_cast<float>(std::max<uint32_t>(width, 1));
    l.H = static_cast<float>(std::max<uint32_t>(height, 1));
    l.m = std::min(l.W, l.H);
    const float m = l.m;
    l.pw = std::min(0.86f * l.W, 2.7f * m);
    l.ph = 0.92f * l.H;
    l.x0 = (l.W - l.pw) / 2.0f;
    l.y0 = 0.04f * l.H;
    l.x1 = l.x0 + l.pw;
    l.y1 = l.y0 + l.ph;
    l.bt = std::max(0.004f * m, 2.0f);
    l.d = std::max(0.028f * m, 12.0f);
    l.ix = l.x0 + l.d;
    l.iw = l.pw - 2.0f * l.d;
    l.k = cockpit::clampf(0.052f * m, 16.0f, 40.0f);
    // 312 is 52 characters of 6 dots, the row length that must fit beside the key square. At
    // 1920×1080 iw is 1590.72, k is 40 and d is 30.24, so the width allows about 4.89 and this
    // beats the cap of 5.6. The floor of 2.2 is applied last and overrides the width limit.
    l.p = std::max(std::min(cockpit::clampf(0.02f * m, 2.6f, 5.6f), (l.iw - l.k - 0.8f * l.d) / 312.0f), 2.2f);
    l.L = 9.2f * l.p;
    l.t = std::min(cockpit::clampf(0.03f * m, 3.5f, 9.0f), 1.7f * l.p);
    l.s = std::min(cockpit::clampf(0.026f * m, 3.0f, 6.6f), 1.28f * l.p);
    l.hh = 1.4f * l.d + 7.0f * l.t;
    l.c = cockpit::clampf(0.055f * m, 28.0f, 60.0f);
    l.bw = std::min(0.34f * l.pw, 1.2f * m);
    l.bh = cockpit::clampf(0.075f * m, 38.0f, 88.0f);
    l.T = l.y0 + l.hh + 0.6f * l.d;
    // Reserves slightly more than the bottom button's height bh plus its margin. With m = 1000
    // that is 85 against 75, leaving 10 pixels between the scrolling text and the button.
    l.B = l.y1 - (cockpit::clampf(0.085f * m, 44.0f, 96.0f) + l.d);
    l.V = l.B - l.T;
    return l;
}

float draw_hopper_help(UiCanvas& c, uint32_t width, uint32_t height, bool touch_layout, float scroll) {
    c.set_size(width, height);
    const HopperHelpLayout l = hopper_help_layout(width, height);
    const float m = l.m;

    c.rect(0.0f, 0.0f, l.W, l.H, {0.0f, 0.0f, 0.0f, 0.66f});
    c.rect(l.x0, l.y0, l.x1, l.y1, {0.045f, 0.075f, 0.115f, 1.0f});
    hopper_help_frame(c, l.x0, l.y0, l.pw, l.ph, l.bt, HOPPER_HELP_ACCENT);
    draw_text(c, "КАК УПРАВЛЯТЬ КОРАБЛЁМ", l.ix, l.y0 + l.d, l.t, HOPPER_HELP_ACCENT);

    // Top close button: a red square with an X; no click highlight.
    const float cx = l.x1 - l.d - l.c;
    const float cy = l.y0 + (l.hh - l.c) / 2.0f;
    c.rect(cx, cy, cx + l.c, cy + l.c, {0.16f, 0.05f, 0.07f, 1.0f});
    hopper_help_frame(c, cx, cy, l.c, l.c, std::max(0.06f * l.c, 2.0f), {1.0f, 0.5f, 0.55f, 1.0f});
    // Seven squares per diagonal run from 0.24 to 0.76 of the side in six steps; both diagonals
    // meet at i = 3, in the middle.
    const float q = 0.52f * l.c / 6.0f;
    const float sq = std::max(0.9f * q, 2.0f);
    for (int i = 0; i <= 6; ++i) {
        const float x = cx + 0.24f * l.c + static_cast<float>(i) * q;
        const float ya = cy + 0.24f * l.c + static_cast<float>(i) * q;
        const float yb = cy + l.c - 0.24f * l.c - static_cast<float>(i) * q;
        c.rect(x - sq / 2.0f, ya - sq / 2.0f, x + sq / 2.0f, ya + sq / 2.0f, {1.0f, 0.82f, 0.85f, 1.0f});
        c.rect(x - sq / 2.0f, yb - sq / 2.0f, x + sq / 2.0f, yb + sq / 2.0f, {1.0f, 0.82f, 0.85f, 1.0f});
    }
    // Registers the same id as the bottom button, so a press on either is reported alike.
    c.add_button(cx, cy, cx + l.c, cy + l.c, UiButton::HopperHelp);
    c.rect(l.ix, l.y0 + l.hh, l.ix + l.iw, l.y0 + l.hh + l.bt, {0.3f, 0.7f, 0.8f, 0.7f});

    // The scrolling content; every position advances whether its item is drawn or not.
    const Scroller sc{c, l};
    // A larger scroll moves the content up. The value is used as given, so the caller has to keep
    // it within 0 and the range returned by the previous draw.
    const float o = l.T + 0.3f * l.d - scroll;
    const float L = l.L;
    float y = sc.heading("ГЛАВНОЕ - ПОЛЁТ ГОРИЗОНТАЛЬНО", o + 0.7f * L);
    for (size_t i = 0; i < LEVEL_LINES.size(); ++i) sc.text(LEVEL_LINES[i], y + static_cast<float>(i) * L, l.p, BODY);
    const float pic_top = y + 3.0f * L + 1.35f * L;
    // The height follows the panel's width but stays between 0.13 and 0.22 of m, so a wide panel
    // does not let the picture fill the scroll window.
    const float pic_h = std::min(std::max(0.13f * m, 0.24f * l.iw), 0.22f * m);
    if (sc.visible(pic_top, pic_h)) draw_picture(c, l, pic_top, pic_h);

    y = sc.heading("ПОШАГОВО", pic_top + pic_h + 1.2f * L);
    for (size_t i = 0; i < STEP_LINES.size(); ++i) sc.text(STEP_LINES[i], y + static_cast<float>(i) * L, l.p, STEP_TEXT);
    const float last_step = y + 5.0f * L;

    y = sc.heading(touch_layout ? "ОРГАНЫ - СЕНСОР" : "ОРГАНЫ - КЛАВИАТУРА", last_step + 1.7f * L);
    // A row is as high as the taller of key square and text, and this height serves both the
    // spacing and the visibility test.
    const float r = std::max(l.k, 7.0f * l.p);
    const auto& rows = touch_layout ? TOUCH_ROWS : KEY_ROWS;
    float row_y = y;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The gap is added only between rows, so after the loop row_y is the top of the last row
        // and the next heading starts from there.
        if (i > 0) row_y += r + 0.28f * L;
        if (sc.visible(row_y, r)) draw_control_row(c, l, rows[i], row_y);
    }

    y = sc.heading("КАМЕРЫ ОБЗОРА", row_y + r + 0.98f * L);
    sc.text("Вкладки вверху экрана переключают камеру: НОС,", y, l.p, BODY);
    sc.text("ПРАВ, КОРМА, ЛЕВ и НИЗ (обзор пыли при взлёте).", y + L, l.p, BODY);
    sc.text(touch_layout ? "Свайп справа поворачивает взгляд камеры." : "Мышь поворачивает взгляд камеры.", y + 2.0f * L,
            l.p, BODY);
    const float strip_top = y + 2.0f * L + 1.2f * L;
    const float strip_h = 0.05f * m;
    if (sc.visible(strip_top, strip_h)) draw_tab_strip(c, l, strip_top, strip_h);

    y = sc.heading("ПРИБОРЫ - НИЖНЯЯ КОНСОЛЬ", strip_top + strip_h + 1.1f * L);
    for (size_t i = 0; i < CONSOLE_LINES.size(); ++i) sc.text(CONSOLE_LINES[i], y + static_cast<float>(i) * L, l.p, BODY);
    const float last_line = y + 3.0f * L;

    // Both last_line and o contain −scroll, so it cancels out and C is the same at any scroll
    // position. The 1.5·L covers the last line itself and some space below it.
    const float C = (last_line + 1.5f * L) - o;
    const float O = std::max(C - l.V, 0.0f);
    // Besides hiding the bar for an overflow of a pixel or less, this keeps zero out of the
    // division by O below.
    if (O > 1.0f) {
        const float xa = l.x1 - 3.0f * l.bt;
        const float xb = l.x1 - 1.4f * l.bt;
        c.rect(xa, l.T, xb, l.T + l.V, {0.15f, 0.3f, 0.36f, 0.6f});
        // The thumb shows the visible share, at least 8% of the track. With V = 600 and C = 1500,
        // O is 900 and the thumb 240; scroll 450 puts it 180 below T, halfway along its 360 of
        // travel.
        const float thumb = l.V * cockpit::clampf(l.V / C, 0.08f, 1.0f);
        const float ty = l.T + (l.V - thumb) * cockpit::clampf(scroll / O, 0.0f, 1.0f);
        c.rect(xa, ty, xb, ty + thumb, {0.5f, 0.9f, 1.0f, 0.9f});
    }

    // Bottom close button, always drawn.
    const float bx = l.x0 + (l.pw - l.bw) / 2.0f;
    const float by = l.y1 - l.d - l.bh;
    c.rect(bx, by, bx + l.bw, by + l.bh, {0.1f, 0.3f, 0.38f, 1.0f});
    hopper_help_frame(c, bx, by, l.bw, l.bh, l.bt, HOPPER_HELP_ACCENT);
    const std::string_view label = touch_layout ? "ЗАКРЫТЬ" : "ЗАКРЫТЬ [H]";
    const float lp = std::min(cockpit::clampf(0.026f * m, 3.0f, 6.6f), 7.0f);
    // text_width counts characters, not bytes, so the Cyrillic label is centred correctly despite
    // its two-byte letters.
    draw_text(c, label, bx + (l.bw - text_width(label, lp)) / 2.0f, by + (l.bh - 7.0f * lp) / 2.0f, lp, HOPPER_HELP_ACCENT);
    c.add_button(bx, by, bx + l.bw, by + l.bh, UiButton::HopperHelp);
    return O;
}

}  // namespace vesk::menu

/*
 * Draws the cockpit screen around the outside camera view and registers its buttons.
 * `cockpit_layout` turns the window size into one set of measurements, and the drawing functions
 * place their parts from it, so neighbours agree without passing sizes to each other.
 * `draw_hopper_cockpit` paints from back to front: frame, header, tabs and instruments, then the
 * empty console panels, their contents and, on touch layouts, the stick and hold buttons. The
 * inputs are only read; no state is kept between frames here.
 */
#include "menu/cockpit.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "menu/cockpit_sections.h"
#include "menu/fp_overlay.h"
#include "menu/font.h"
#include "menu/shapes.h"

namespace vesk::menu {

namespace {

using cockpit::CAPTION;
using cockpit::clampf;
using cockpit::EDGE;
using cockpit::LINK;
using cockpit::TITLE;

constexpr Rgba FRAME{0.012f, 0.026f, 0.043f, 0.985f};
// In the order of the view numbers 0 to 4: `draw_tabs` uses one index for this table,
// `CAMERA_NAMES` and the comparison with the current view.
constexpr std::array<UiButton, 5> CAMERA_TABS = {UiButton::HopperCamNose, UiButton::HopperCamRight,
                                                 UiButton::HopperCamRear, UiButton::HopperCamLeft,
                                                 UiButton::HopperCamDown};

// Four rectangles leave a hole for the camera view. The side pillars run only from `hdr` to `top`,
// so the slightly transparent fills never overlap and darken at the corners. The edge lines lie
// inside the hole along the top and bottom, and on the pillars at the sides.
void draw_frame(UiCanvas& c, const CockpitLayout& l) {
    const float W = l.W;
    c.rect(0.0f, 0.0f, W, l.hdr, FRAME);
    c.rect(0.0f, l.hdr, l.side, l.top, FRAME);
    c.rect(W - l.side, l.hdr, W, l.top, FRAME);
    c.rect(0.0f, l.top, W, l.H, FRAME);
    c.rect(l.side - l.ln, l.hdr, l.side, l.top, EDGE);
    c.rect(W - l.side, l.hdr, W - l.side + l.ln, l.top, EDGE);
    c.rect(l.side, l.hdr, W - l.side, l.hdr + l.ln, EDGE);
    c.rect(l.side, l.top - l.ln, W - l.side, l.top, EDGE);
    c.text_frame(0.0f, 0.0f, W, l.hdr, 0.0f);
    c.text_frame({l.side - l.ln, l.hdr, W - l.side + l.ln, l.top, {}}, {l.side, l.hdr + l.ln, W - l.side, l.top - l.ln, {}});
}

void draw_header(UiCanvas& c, const CockpitLayout& l, bool touch) {
    constexpr std::string_view title = "СТРИЖ-01 // ВНЕШНИЕ КАМЕРЫ";
    constexpr std::string_view link = "КАНАЛ 1  СВЯЗЬ НОРМА";
    const float x = l.W - l.mg - l.exw;
    const float y = (l.hdr - 8.0f * l.pxh) / 2.0f;
    // The link status has 20 characters of 6 dots less the last spacing dot, 119·pxh in all. It
    // ends `ind` left of the exit button, but starts no further left than 0.47 of the window.
    const float link_x = std::max(x - l.ind - (20.0f * 6.0f * l.pxh - l.pxh), 0.47f * l.W);
    // One row needs three dots between title and link status and one dot before the exit button.
    // The second test matters because the 0.47 limit can push the link status to the right into
    // the button.
    const bool one_row = l.side + l.ind + text_width(title, l.pxh) + 3.0f * l.pxh <= link_x &&
                         link_x + text_width(link, l.pxh) + l.pxh <= x;
    if (one_row) {
        draw_text(c, title, l.side + l.ind, y, l.pxh, TITLE);
        draw_text(c, link, link_x, y, l.pxh, LINK);
    } else {
        // A narrow window has no room for both in a row: the link status goes under the title.
        const float y2 = (l.hdr - 16.0f * l.pxh) / 2.0f;
        draw_text(c, title, l.side + l.ind, y2, l.pxh, TITLE);
        draw_text(c, link, l.side + l.ind, y2 + 8.0f * l.pxh, l.pxh, LINK);
    }

    c.box(x, l.mg, l.exw, l.exh, {0.14f, 0.055f, 0.08f, 0.96f});
    const Rgba exit_edge{1.0f, 0.5f, 0.58f, 1.0f};
    c.box(x, l.mg, l.exw, l.ln, exit_edge);
    c.box(x, l.mg + l.exh - l.ln, l.exw, l.ln, exit_edge);
    c.text_frame({x, l.mg, x + l.exw, l.mg + l.exh, {}}, {x, l.mg + l.ln, x + l.exw, l.mg + l.exh - l.ln, {}});
    const std::string_view label = touch ? "ВЫЙТИ" : "ВЫЙТИ  [ESC]";
    // 29 and 71 are the label widths in dots, 6n − 1 for 5 and 12 characters; a changed label
    // needs its number changed too.
    const float p = std::min(l.pxh, (l.exw - l.ind) / (touch ? 29.0f : 71.0f));
    draw_text(c, label, x + (l.exw - text_width(label, p)) / 2.0f, l.mg + (l.exh - 8.0f * p) / 2.0f, p,
              {1.0f, 0.78f, 0.82f, 1.0f});
    c.add_button(x, l.mg, x + l.exw, l.mg + l.exh, UiButton::FpExit);
}

// The number shown counts from 1, so view 0 reads "CAM 1". The name index stops at 4, which keeps
// a larger view number inside the table. `draw_tabs` measures this same string to keep clear of
// the label.
std::string camera_label(uint8_t view) {
    return fmt::format("CAM {}  {}  LIVE", view + 1, CAMERA_NAMES[std::min<uint8_t>(view, 4)]);
}

void draw_tabs(UiCanvas& c, const CockpitLayout& l, bool touch, uint8_t view) {
    const float p = clampf(0.42f * l.tabh / 7.0f, 2.0f, 5.0f);
    const float y = l.hdr + 2.0f * l.ln;
    // Where the centred row would start under the camera label it starts a line right of it and,
    // if it then ran into the throttle scale, its tabs narrow.
    const float label_end = l.side + l.ln + text_width(camera_label(view), l.pxc) + l.ind;
    // The full row is 0.6·iw wide, so starting 0.2·iw in centres it between the pillars.
    const float centred = l.side + 0.2f * l.iw;
    const float x0 = label_end > centred ? label_end + l.ln : centred;
    // The room from `x0` to one line before the throttle scale, less the four gaps, is shared by
    // five tabs; the layout's width is the upper limit.
    const float tabw = std::min(l.tabw, (l.tx - l.ln - x0 - 4.0f * l.ln) / 5.0f);
    for (uint8_t i = 0; i < 5; ++i) {
        const float x = x0 + static_cast<float>(i) * (tabw + l.ln);
        const bool on = i == view;
        if (on) {
            c.box(x, y, tabw, l.tabh, {0.12f, 0.42f, 0.52f, 0.96f});
            c.box(x, y, tabw, std::max(1.4f * l.ln, 2.0f), {0.5f, 1.0f, 0.95f, 1.0f});
            c.text_frame({x, y, x + tabw, y + l.tabh, {}}, {x, y + std::max(1.4f * l.ln, 2.0f), x + tabw, y + l.tabh, {}});
        } else {
            c.box(x, y, tabw, l.tabh, {0.03f, 0.13f, 0.19f, 0.86f});
            c.box(x, y + l.tabh - l.ln, tabw, l.ln, EDGE);
            c.text_frame({x, y, x + tabw, y + l.tabh, {}}, {x, y, x + tabw, y + l.tabh - l.ln, {}});
        }
        const std::string label = touch ? std::string(CAMERA_NAMES[i]) : fmt::format("{} {}", i + 1, CAMERA_NAMES[i]);
        // The label is fitted after the tab width is settled, so narrowed tabs shrink their text
        // as well.
        const float q = fit_label_pixel(char_count(label), p, tabw - 2.0f * l.ln);
        draw_text(c, label, x + (tabw - text_width(label, q)) / 2.0f, y + (l.tabh - 7.0f * q) / 2.0f, q,
                  on ? Rgba{0.85f, 1.0f, 1.0f, 1.0f} : Rgba{0.55f, 0.72f, 0.8f, 1.0f});
        c.add_button(x, y, x + tabw, y + l.tabh, CAMERA_TABS[i]);
    }
}

// The box is 11 dots high: 1.5 above the 7-dot text and 2.5 below. `cockpit_layout` counts the
// same 11 dots to place `by` under it, so both must change together.
void draw_camera_label(UiCanvas& c, const CockpitLayout& l, uint8_t view) {
    const std::string text = camera_label(view);
    c.box(l.side + l.ln, l.hdr + l.ln, text_width(text, l.pxc) + l.ind, 11.0f * l.pxc, {0.01f, 0.04f, 0.06f, 0.72f});
    c.text_frame(l.side + l.ln, l.hdr + l.ln, l.side + l.ln + text_width(text, l.pxc) + l.ind, l.hdr + l.ln + 11.0f * l.pxc,
                 0.0f);
    draw_text(c, text, l.side + l.ln + l.ind / 2.0f, l.hdr + l.ln + 1.5f * l.pxc, l.pxc, CAPTION);
}

// The panels take 0.29, 0.4 and the remaining 0.31 of `pw`, which already excludes the outer
// margins and the two gaps. `cockpit_layout` repeats the first two shares for `mx` and `mw`; if
// they differ, the control panel's contents leave their box.
void draw_console(UiCanvas& c, const CockpitLayout& l) {
    const float lw = 0.29f * l.pw;
    const float mw = 0.4f * l.pw;
    const std::array<std::pair<float, float>, 3> panels = {
        std::pair{l.mg, lw}, std::pair{l.mg + lw + l.gap, mw}, std::pair{l.mg + lw + l.gap + mw + l.gap, l.pw - lw - mw}};
    for (const auto& [x, w] : panels) {
        c.box(x, l.py, w, l.ph, {0.024f, 0.065f, 0.092f, 0.96f});
        c.box(x, l.py, w, l.ln, EDGE);
        c.box(x, l.py + l.ph - l.ln, w, l.ln, EDGE);
        c.text_frame({x, l.py, x + w, l.py + l.ph, {}}, {x, l.py + l.ln, x + w, l.py + l.ph - l.ln, {}});
    }
}

}  // namespace

// Sizes follow the shorter side `m`, mostly clamped to pixel limits. At 1920 × 1080 `m` is 1080,
// `hdr` 77.76 and `top` 1080 − 243 = 837. A zero width or height counts as 1.
CockpitLayout cockpit_layout(uint32_t width, uint32_t height) {
    CockpitLayout l;
    l.W = static_cast<float>(std::max<uint32_t>(width, 1));
    l.H = static_cast<float>(std::max<uint32_t>(height, 1));
    const float m = l.m = std::min(l.W, l.H);
    l.hdr = clampf(0.072f * m, 48.0f, 96.0f);
    l.side = clampf(0.035f * m, 22.0f, 56.0f);
    l.ln = std::max(0.006f * m, 3.0f);
    l.mg = 0.012f * m;
    l.gap = std::max(0.012f * m, 8.0f);
    l.pad = std::max(0.014f * m, 8.0f);
    l.ind = std::max(0.018f * m, 10.0f);
    // The console wants 150 to 270 pixels, but the camera view keeps at least 0.36·m of height. In
    // a window 600 × 300 the console alone would put `top` at 150; the view's minimum moves it to
    // 48 + 108 = 156.
    l.top = std::max(l.H - clampf(0.225f * m, 150.0f, 270.0f), l.hdr + 0.36f * m);
    l.iw = l.W - 2.0f * l.side;
    l.tabh = clampf(0.045f * m, 24.0f, 60.0f);
    // Five tabs and the four lines between them fill 0.6 of the inner width.
    l.tabw = (0.6f * l.iw - 4.0f * l.ln) / 5.0f;
    l.exw = clampf(0.22f * m, 150.0f, 270.0f);
    l.exh = std::max(l.hdr - 2.0f * l.mg, 36.0f);
    l.pxh = clampf(0.0034f * m, 2.1f, 4.4f);
    l.pxc = clampf(0.0026f * m, 1.8f, 3.4f);
    l.pw = l.W - 2.0f * l.mg - 2.0f * l.gap;
    l.py = l.top + l.gap;
    l.ph = std::max(l.H - l.mg - l.py, 80.0f);

    l.box = clampf(0.15f * m, 96.0f, 220.0f);
    l.bx = l.side + l.ln + l.ind / 2.0f;
    l.by = l.hdr + l.ln + 11.0f * l.pxc + 0.6f * l.ind;
    l.ln4 = std::max(0.006f * m, 4.0f);
    l.L = 0.29f * l.iw;
    l.tw = clampf(0.07f * m, 52.0f, 86.0f);
    l.th = clampf(0.46f * (l.top - l.hdr), 180.0f, 430.0f);
    l.tx = l.W - l.side - l.tw - 0.55f * l.mg;
    l.ty = l.hdr + (l.top - l.hdr - l.th) / 2.0f;
    l.pxp = clampf(0.0032f * m, 2.0f, 4.2f);
    l.bh = clampf(0.013f * m, 7.0f, 16.0f);

    l.mx = l.mg + 0.29f * l.pw + l.gap;
    l.mw = 0.4f * l.pw;
    l.bb = clampf(0.19f * l.ph, 28.0f, 46.0f);
    // Two buttons share the middle panel: a full `pad` at each side and 0.6 of one between them.
    l.bw = (l.mw - 2.0f * l.pad - 0.6f * l.pad) / 2.0f;
    l.j = 0.11f * m;
    l.b = clampf(0.095f * m, 44.0f, 96.0f);
    l.cm = std::max(0.03f * m, 12.0f);
    // 1.62·b is how far the touch buttons reach from their centre: a gap of 0.62·b plus a button
    // of `b`. The group thus stays `cm` clear of the throttle scale and the console's top edge.
    l.C = {l.tx - l.cm - 1.62f * l.b, l.top - l.cm - 1.62f * l.b};
    l.hb = clampf(0.06f * m, 30.0f, 64.0f);
    return l;
}

// `begin` comes before anything is put on the canvas. The console must precede the three panel
// functions, or its fills would cover their contents.
void draw_hopper_cockpit(UiCanvas& c, uint32_t width, uint32_t height, const CockpitInputs& in) {
    c.begin(width, height);
    const CockpitLayout l = cockpit_layout(width, height);
    draw_frame(c, l);
    draw_header(c, l, in.touch_layout);
    draw_tabs(c, l, in.touch_layout, in.view);
    draw_camera_label(c, l, in.view);
    cockpit::draw_pitch_box(c, l, in.pitch);
    cockpit::draw_horizon(c, l, in.pitch);
    cockpit::draw_reticle(c, l);
    cockpit::draw_throttle_scale(c, l, in.throttle);
    draw_console(c, l);
    c.add_button(l.tx, l.ty, l.tx + l.tw, l.ty + l.th, UiButton::HopperThrottle);
    cockpit::draw_flight_panel(c, l, in);
    cockpit::draw_control_panel(c, l, in);
    cockpit::draw_engine_panel(c, l, in);
    if (in.touch_layout) cockpit::draw_touch_controls(c, l, in);
}

namespace cockpit {

void draw_control_panel(UiCanvas& c, const CockpitLayout& l, const CockpitInputs& in) {
    const float y0 = panel_head(c, l, l.mx, l.mw, "РУЧНОЕ УПРАВЛЕНИЕ");
    const bool touch = in.touch_layout;
    // The longest hints have 38 characters on touch and 45 with a keyboard, 227 and 269 dots wide.
    // The dot size shrinks until such a line fits between the pads; a longer hint needs its count
    // raised.
    const float hp = std::min(l.pxp, (l.mw - 2.0f * l.pad) / (6.0f * (touch ? 38.0f : 45.0f) - 1.0f));
    const std::array<std::string_view, 3> hints =
        touch ? std::array<std::string_view, 3>{"НАКЛОНИ НОС К ГОРИЗОНТУ + ГАЗ = ВПЕРЁД",
                                                "ВЫСОТА ДЕРЖИТСЯ САМА   RCS: ВВЕРХ/ВНИЗ",
                                                "ДЖОЙСТИК: НОС/РЫСКАНИЕ   СВАЙП: КАМЕРА"}
              : std::array<std::string_view, 3>{"R/F: НОС  W/S: ГАЗ  A/D: РЫСК.  Q/E: КРЕН",
                                                "SPACE/CTRL: ВЫСОТА ВЫШЕ/НИЖЕ (ИНАЧЕ САМА)",
                                                "1-5: КАМЕРЫ  МЫШЬ: ОБЗОР  T: ТРИМ  H: СПРАВКА"};
    for (size_t i = 0; i < hints.size(); ++i) draw_text(c, hints[i], l.mx + l.pad, y0 + 8.0f * hp * static_cast<float>(i), hp, TITLE);

    const float y = l.py + l.ph - l.pad - l.bb;
    // `n` is the label's character count, from which the dot size is fitted. All three horizon
    // labels have 12 characters and both landing labels 11, so switching between them does not
    // change the text size.
    const auto mode_button = [&](float x, std::string_view label, float n, const Rgba& ground, const Rgba& ink,
                                 UiButton id) {
        c.box(x, y, l.bw, l.bb, ground);
        c.box(x, y, l.bw, 0.55f * l.ln, ink);
        c.box(x, y + l.bb - 0.55f * l.ln, l.bw, 0.55f * l.ln, ink);
        c.text_frame({x, y, x + l.bw, y + l.bb, {}}, {x, y + 0.55f * l.ln, x + l.bw, y + l.bb - 0.55f * l.ln, {}});
        const float p = std::min(hp, (l.bw - 0.5f * l.pad) / (6.0f * n - 1.0f));
        draw_text(c, label, x + (l.bw - text_width(label, p)) / 2.0f, y + (l.bb - 7.0f * p) / 2.0f, p, ink);
        c.add_button(x, y, x + l.bw, y + l.bb, id);
    };
    const std::string_view horizon = in.auto_horizon ? "ГОРИЗОНТ ВКЛ" : touch ? "АВТОГОРИЗОНТ" : "ГОРИЗОНТ [T]";
    mode_button(l.mx + l.pad, horizon, 12.0f,
                in.auto_horizon ? Rgba{0.05f, 0.2f, 0.13f, 0.96f} : Rgba{0.035f, 0.1f, 0.14f, 0.96f},
                in.auto_horizon ? LINK : CAPTION, UiButton::HopperAutoTrim);
    mode_button(l.mx + l.pad + l.bw + 0.6f * l.pad, touch ? "АВТОПОСАДКА" : "ПОСАДКА [L]", 11.0f,
                {0.17f, 0.09f, 0.04f, 0.96f}, {1.0f, 0.62f, 0.3f, 1.0f}, UiButton::HopperAutoLand);
}

namespace {

// The three bands are stacked from top to bottom, the lightest first, and `ink` colours label and
// arrow.
struct TouchStyle {
    std::array<Rgba, 3> bands;
    Rgba border;
    Rgba ink;
};
constexpr TouchStyle HOLD_STYLE{{{{0.08f, 0.22f, 0.3f, 0.96f}, {0.06f, 0.16f, 0.23f, 0.96f}, {0.04f, 0.11f, 0.17f, 0.96f}}},
                                {0.42f, 0.85f, 0.98f, 0.92f},
                                {0.85f, 0.97f, 1.0f, 1.0f}};
constexpr TouchStyle PRESSED_STYLE{{{{0.12f, 0.46f, 0.56f, 0.98f}, {0.09f, 0.36f, 0.47f, 0.98f}, {0.06f, 0.26f, 0.36f, 0.98f}}},
                                   {0.65f, 1.0f, 0.95f, 1.0f},
                                   {0.96f, 1.0f, 1.0f, 1.0f}};
constexpr TouchStyle HELP_STYLE{{{{0.11f, 0.19f, 0.27f, 0.96f}, {0.08f, 0.15f, 0.22f, 0.96f}, {0.05f, 0.11f, 0.17f, 0.96f}}},
                                {1.0f, 0.82f, 0.35f, 1.0f},
                                {1.0f, 0.9f, 0.55f, 1.0f}};

// A hold button (label and arrow) or the help button (label alone when arrow is none).
void touch_button(UiCanvas& c, float x, float y, float s, std::string_view label, std::optional<uint8_t> arrow,
                  bool pressed, UiButton id) {
    // Without an arrow the help look wins, whatever `pressed` says.
    const TouchStyle& st = !arrow ? HELP_STYLE : pressed ? PRESSED_STYLE : HOLD_STYLE;
    const float e = std::max(0.05f * s, 2.0f);
    c.box(x + e, y + e, s, s, {0.0f, 0.0f, 0.0f, 0.35f});
    // A pressed face sinks by `e` to the height of its shadow and gets a thicker border: at a side
    // of 60, 3 pixels down with a border of 4.5 instead of 3.
    const float fy = pressed ? y + e : y;
    const float border = pressed ? 1.5f * e : e;
    // The extra half pixel makes each band overlap the next, so rounding leaves no seam between
    // them.
    for (int k = 0; k < 3; ++k) c.box(x, fy + static_cast<float>(k) * s / 3.0f, s, s / 3.0f + 0.5f, st.bands[k]);
    c.box(x, fy, s, border, st.border);
    c.box(x, fy + s - border, s, border, st.border);
    c.box(x, fy, border, s, st.border);
    c.box(x + s - border, fy, border, s, st.border);
    c.text_frame(x, fy, x + s, fy + s, border);
    c.box(x + border, fy + border, s - 2.0f * border, std::max(0.16f * s, 2.0f), {1.0f, 1.0f, 1.0f, 0.06f});
    if (arrow) {
        // 17 dots are three characters, so "RCS" takes 0.62 of the side unless the clamp steps in.
        const float p = clampf(0.62f * s / 17.0f, 2.0f, 4.6f);
        draw_text(c, label, x + (s - text_width(label, p)) / 2.0f, fy + border + 0.06f * s, p, st.ink);
        draw_arrow_mark(c, x + s / 2.0f, fy + 0.62f * s, 0.28f * s, *arrow, st.ink);
    } else {
        const float p = clampf(0.5f * s / 7.0f, 3.0f, 9.0f);
        draw_text(c, label, x + (s - text_width(label, p)) / 2.0f, fy + (s - 7.0f * p) / 2.0f, p, st.ink);
    }
    if (pressed) c.box(x, fy, s, s, {0.4f, 1.0f, 0.9f, 0.1f});
    // The registered rectangle uses `y`, not the sunken `fy`, so the target stays put while it is
    // pressed.
    c.add_button(x, y, x + s, y + s, id);
}

}  // namespace

void draw_touch_controls(UiCanvas& c, const CockpitLayout& l, const CockpitInputs& in) {
    // At rest the cross stands 1.35·j from the left pillar and the console, so its arms of length
    // `j` keep 0.35·j clear of both.
    const glm::vec2 rest{l.side + 1.35f * l.j, l.top - 1.35f * l.j};
    const glm::vec2 centre = in.stick ? in.stick->first : rest;
    // With a stick present its first point becomes the cross's centre, and the knob comes from
    // both points and the arm length; otherwise both sit at the rest position.
    const glm::vec2 knob = in.stick ? stick_knob(in.stick->first, in.stick->second, l.j) : rest;
    const float t = std::max(0.06f * l.j, 2.0f);
    c.box(centre.x - l.j, centre.y - t / 2.0f, 2.0f * l.j, t, {0.6f, 0.9f, 1.0f, 0.35f});
    c.box(centre.x - t / 2.0f, centre.y - l.j, t, 2.0f * l.j, {0.6f, 0.9f, 1.0f, 0.35f});
    c.box(knob.x - 0.32f * l.j, knob.y - 0.32f * l.j, 0.64f * l.j, 0.64f * l.j, {0.75f, 0.95f, 1.0f, 0.55f});

    const float b = l.b;
    // No hold counts as 0 on both axes, which lights no button. 1 and −1 mean up and down for the
    // first value, right and left for the second, so opposite buttons are never lit together.
    const int8_t vertical = in.hold ? in.hold->first : 0;
    const int8_t roll = in.hold ? in.hold->second : 0;
    touch_button(c, l.C.x - b / 2.0f, l.C.y - 1.62f * b, b, "RCS", 0, vertical == 1, UiButton::HopperRcsUp);
    touch_button(c, l.C.x - b / 2.0f, l.C.y + 0.62f * b, b, "RCS", 1, vertical == -1, UiButton::HopperRcsDown);
    touch_button(c, l.C.x - 1.62f * b, l.C.y - b / 2.0f, b, "КРЕН", 2, roll == -1, UiButton::HopperRollLeft);
    touch_button(c, l.C.x + 0.62f * b, l.C.y - b / 2.0f, b, "КРЕН", 3, roll == 1, UiButton::HopperRollRight);
    touch_button(c, l.tx - l.hb - l.cm, l.hdr + l.cm, l.hb, "?", std::nullopt, false, UiButton::HopperHelp);
}

}  // namespace cockpit
}  // namespace vesk::menu

/*
 * Measures and paints the panel of the selected object. panel_layout picks the sizes, wraps the
 * description and, when the content is too tall, shrinks it in stages. draw_selection_panel then
 * paints the frame, title and description, and a PanelPainter adds sections and gauges from the
 * top and steppers and actions from the bottom part's upper edge L. Rows above L are left out once
 * they no longer fit, so the controls keep their room. The height functions repeat the painter's
 * vertical steps, so a change of spacing has to be made in both.
 */
#include "hud/panel_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "core/numeric.h"
#include "hud/layout_math.h"
#include "hud/widgets.h"
#include "menu/button.h"
#include "menu/font.h"
#include "menu/icons.h"

namespace vesk::hud {

namespace {

constexpr Rgba BACKGROUND{0.03f, 0.07f, 0.13f, 0.88f};
constexpr Rgba TITLE{0.92f, 0.98f, 1.0f, 1.0f};
constexpr Rgba DESCRIPTION{0.66f, 0.78f, 0.92f, 1.0f};
constexpr Rgba LINE_LEFT{0.76f, 0.86f, 0.96f, 1.0f};
constexpr Rgba GAUGE_BG{0.07f, 0.09f, 0.13f, 0.92f};
constexpr Rgba GAUGE_TEXT{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Rgba STEPPER_LABEL{0.78f, 0.88f, 0.98f, 1.0f};
constexpr Rgba STEPPER_BG{0.06f, 0.13f, 0.2f, 0.95f};
constexpr Rgba STEPPER_GLYPH{0.95f, 1.0f, 1.0f, 1.0f};
constexpr std::string_view ELLIPSIS = "...";

bool ends_with_ellipsis(const std::string& s) { return s.ends_with(ELLIPSIS); }

// Marks a cut line with "...", first dropping its last words while the mark would run past the width.
void mark_cut(std::string& line, float t, float width) {
    // The mark's own characters count towards the width. A line down to a single word is not cut
    // further, so there the mark may run past the edge.
    while (menu::text_width(menu::char_count(line) + ELLIPSIS.size(), t) > width && line.find(' ') != std::string::npos)
        line.erase(line.rfind(' '));
    line += ELLIPSIS;
}

std::vector<std::string> wrap(std::string_view text, float t, float width, float s, bool cut_marked) {
    std::vector<std::string> lines = menu::wrap_words(text, t, width);
    // The larger text of a big interface scale keeps two lines.
    if (s > 1.05f && lines.size() > 2) {
        // cut_marked is false while panel_layout may still drop lines; it then marks the final
        // last line itself.
        lines.resize(2);
        if (cut_marked) mark_cut(lines[1], t, width);
    }
    return lines;
}

struct Units {
    float u, a, t;
};
// From the base pixel u come the row height a and the description's pixel size t, which stops at
// 2: u = 3 gives 28.8 and 2.4, u = 2 gives 19.2 and 2. Because of that floor the text stops
// shrinking before the rest does.
Units units(float u) { return {u, 9.6f * u, std::max(2.0f, 0.8f * u)}; }

}  // namespace

// Matches the start of the name, so a longer name with one of these beginnings gets the same icon.
// Names that match nothing fall back to the metal icon.
uint8_t gauge_icon(std::string_view name) {
    for (std::string_view w : {"РЕГОЛИТ", "КОНТЕЙНЕР"})
        if (name.starts_with(w)) return menu::MINI_REGOLITH;
    for (std::string_view w : {"ВОДА", "ВОДОРОД", "КИСЛОРОД", "УГЛЕКИСЛ", "МЕТАН", "СЫРЬЕ", "БАКИ"})
        if (name.starts_with(w)) return menu::MINI_FLUID;
    return menu::MINI_METAL;
}

std::string gauge_text(float value, float max) {
    return fmt::format("{}/{}", sat_cast<uint32_t>(value), sat_cast<uint32_t>(max));
}

// Adds up what draw_selection_panel and top_part use: padding, title row, description lines at 9t,
// then for each section its heading, rows and closing gap. A gauge counts 13.5u, a little more
// than its usual step: at u = 4 it advances 8·3 + 5.2·4 = 44.8 and is counted as 54.
float panel_top_height(const SelectionPanel& panel, float p, float u, size_t lines) {
    const Units d = units(u);
    float T = p + d.a + static_cast<float>(lines) * 9.0f * d.t + 2.0f * u;
    for (const PanelSection& sec : panel.sections)
        T += static_cast<float>(sec.rows.size()) * d.a + 0.72f * d.a + 1.4f * u + 1.8f * u;
    if (!panel.gauges.empty()) T += static_cast<float>(panel.gauges.size()) * 13.5f * u + 0.72f * d.a + 1.4f * u;
    return T;
}

float panel_bottom_height(const SelectionPanel& panel, float u, float hb, float g) {
    // A stepper takes its label, its buttons and a gap; actions stand two to a row, so three of
    // them need two rows. The extra gap separates the first control from the top part and is left
    // out when there are no controls, which gives 0.
    float Q = static_cast<float>(panel.steppers.size()) * (8.5f * u + hb + g);
    Q += static_cast<float>((panel.actions.size() + 1) / 2) * (hb + g);
    if (Q > 0.0f) Q += g;
    return Q;
}

// At 1920×1080 this is 0.4·1080 = 432, or 496.8 once the scale passes 1.05. draw_build_catalogue
// calls it too, to keep its cards clear of the panel.
float panel_width(const HudMetrics& k, float s) {
    const float f = s > 1.05f ? 0.46f : 0.4f;
    // Below about 413 px the upper bound wins: the panel takes 0.46·W.
    return std::min(0.46f * k.W, std::max(227.0f, f * k.S));
}

// Lays everything out at full size first and shrinks only when that is taller than the free height
// F. The stages run in a fixed order: base pixel, description lines, then buttons and gaps, so the
// controls keep their size longest.
PanelLayout panel_layout(const SelectionPanel& panel, const HudMetrics& k, float s) {
    PanelLayout l;
    l.P = panel_width(k, s);
    l.p = 0.05f * l.P;
    l.IW = l.P - 2.0f * l.p;
    // The width sets the pixel size. At scale 1 with P = 432, IW is 388.8, IW/102 is 3.81, and
    // 0.78 of that gives u0 = 2.97. The outer minimum matters only for very narrow panels, where
    // the floor of 2 would be too large.
    l.u0 = s > 1.05f ? std::min(l.P / 26.0f, std::max(2.0f, l.IW / 78.0f))
                     : 0.78f * std::min(l.P / 32.0f, std::max(2.0f, l.IW / 102.0f));
    l.u = l.u0;
    // Never lower than a two-line label at the font's floor needs (small windows).
    l.hb0 = l.hb = std::max(0.7f * k.B, TILE_BUTTON_MIN_HEIGHT);
    l.g = std::max(6.0f, 0.18f * k.B);
    // The menu button's touch area ends at m + 1.4b, so the panel starts just below it.
    const float y_top = 1.5f * k.m + 1.45f * k.b;
    const float y_bot = 0.98f * k.H;
    // In a very low window y_bot can lie above y_top; the floor keeps the free height positive.
    l.F = std::max(y_bot - y_top, 0.15f * k.S);

    l.lines = wrap(panel.description, units(l.u).t, l.IW, s, true);
    l.T = panel_top_height(panel, l.p, l.u, l.lines.size());
    l.Q = panel_bottom_height(panel, l.u, l.hb, l.g);
    if (l.T + l.p + l.Q > l.F) {
        l.fitted = true;
        // Scales the top part to the height the controls leave: with F = 600, Q = 200 and T + p =
        // 500 it is 400/500 = 0.8. The floor of 0.1·S covers controls that fill all of F.
        const float shrink = between(std::max(l.F - l.Q, 0.1f * k.S) / (l.T + l.p), 0.35f, 1.0f);
        l.u = l.u0 * shrink;
        // Wrapped again because smaller text may fit more words on a line. Q and T both depend on
        // u, so they are measured again too.
        l.lines = wrap(panel.description, units(l.u).t, l.IW, s, false);
        l.Q = panel_bottom_height(panel, l.u, l.hb, l.g);
        l.T = panel_top_height(panel, l.p, l.u, l.lines.size());
        bool dropped = false;
        // Needed since text at its floor does not shrink with u, so the scaled panel can still be
        // too tall. One line always stays, so back() below has a line to work on whenever
        // something was dropped.
        while (l.T + l.p + l.Q > l.F && l.lines.size() > 1) {
            l.lines.pop_back();
            dropped = true;
            l.T = panel_top_height(panel, l.p, l.u, l.lines.size());
        }
        if (dropped && !ends_with_ellipsis(l.lines.back())) mark_cut(l.lines.back(), units(l.u).t, l.IW);
        if (l.T + l.p + l.Q > l.F && l.Q > 0.0f) {
            // With F = 600, T + p = 450 and Q = 200 the factor is 150/200 = 0.75. It never goes
            // under 0.7, and the button height keeps its own minimum, so the gaps may shrink more
            // than the buttons.
            const float c = between(std::max(l.F - (l.T + l.p), l.hb) / l.Q, 0.7f, 1.0f);
            l.hb = std::max(l.hb * c, TILE_BUTTON_MIN_HEIGHT);
            l.g *= c;
            l.Q = panel_bottom_height(panel, l.u, l.hb, l.g);
        }
        // If all stages fall short, the top part is given what the controls leave, though at least
        // 0.08·S. Its remaining rows are then cut off at L by the painter.
        l.Hp = std::min(l.T + l.p, std::max(l.F - l.Q, 0.08f * k.S)) + l.Q;
    } else {
        l.Hp = l.T + l.p + l.Q;
    }
    const Units d = units(l.u);
    l.a = d.a;
    l.t = d.t;
    l.x0 = k.W - l.P - 0.02f * k.S;
    l.h = std::min({l.Hp, l.F, 0.96f * k.H});
    // Centres the panel, pushes it below the corner button, then lets the bottom limit win. With H
    // = 1000, h = 800 and y_top = 120, centring gives 100, which becomes 120, and the limit of 180
    // leaves it there.
    l.y0 = std::min(std::max({(k.H - l.h) / 2.0f, 0.02f * k.H, y_top}), 0.98f * k.H - l.h);
    // The controls are anchored to the bottom edge, so L separates the two parts even when h was
    // capped.
    l.L = l.y0 + l.h - l.Q;
    return l;
}

namespace {

// Holds references to the canvas, layout and panel, so it must not outlive the call that made it.
// The layout is read-only here.
struct PanelPainter {
    UiCanvas& c;
    const PanelLayout& l;
    const SelectionPanel& panel;
    float left() const { return l.x0 + l.p; }
    float right() const { return l.x0 + l.p + l.IW; }

    void heading(std::string_view text, float y) {
        const Rgba& ac = panel.accent;
        menu::draw_text(c, text, left(), y, l.u, {ac[0], ac[1], ac[2], 1.0f});
        const float rule_y = y + 0.72f * l.a;
        c.rect(left(), rule_y, right(), rule_y + std::max(1.0f, 0.3f * l.u), {ac[0], ac[1], ac[2], 0.5f});
    }

    void line(const PanelLine& ln, float top) {
        const float reserve = ln.icon ? 7.0f * l.u : 0.0f;
        if (ln.icon) menu::draw_mini_icon(c, left(), top + 0.75f * l.u, 5.5f * l.u, *ln.icon);
        const size_t nl = menu::char_count(ln.label);
        const size_t nv = menu::char_count(ln.value);
        const float room = l.IW - reserve;
        const float both = menu::text_width(nl, l.u) + menu::text_width(nv, l.u) + 3.0f * l.u;
        // Label and value shrink together to share the row with a gap of three dots: at u = 4,
        // with 300 px of room for 400 px of content, both go to 3. The size stops at 2.
        float e = room < both ? std::max(2.0f, l.u * room / both) : l.u;
        float ev = e;
        if (menu::text_width(nl, e) + menu::text_width(nv, e) + 3.0f * e > room) {
            // Even at two pixels a dot the row is too wide: the value keeps its size and the label
            // takes the room left, and past the label's floor the value shrinks as well.
            const menu::LabelBesideValue fit =
                menu::fit_label_beside_value(nl, ev, 0.0f, room, menu::text_width(nv, ev), 2.0f * ev);
            e = fit.p;
            ev = menu::fit_label_pixel(nv, ev, fit.value_room);
        }
        // Glyphs are seven dots high, so half the lost height, 3.5 dots' worth, is added above. At
        // u = 4 and e = 3 the text moves down 3.5 px and stays on the row's middle line.
        menu::draw_text(c, ln.label, left() + reserve, top + 3.5f * (l.u - e), e, LINE_LEFT);
        menu::draw_text(c, ln.value, right() - menu::text_width(nv, ev), top + 3.5f * (l.u - ev), ev, ln.colour);
    }

    // Returns false once a row did not fit: drawing above the bottom part stops there.
    bool gauge(const PanelGauge& gg, float top) {
        // Tested before anything is drawn, so a gauge appears whole or not at all.
        if (top + 13.5f * l.u > l.L) return false;
        const float q = std::max(2.0f, 0.75f * l.u);
        menu::draw_mini_icon(c, left(), top, 6.0f * q, gauge_icon(gg.label));
        const std::string value = gauge_text(gg.value, gg.max);
        float vq = q;
        float vx = right() - menu::text_width(value, q);
        const float nx = left() + 7.5f * q;
        // The room for the name lies between the icon and the figure, less a gap. The floor of 4q
        // keeps it positive when a long figure reaches far left.
        const float room = std::max(vx - 1.5f * q - nx, 4.0f * q);
        const float nw = menu::text_width(gg.label, q);
        float np = nw > room ? std::max(2.0f, q * room / nw) : q;
        float ny = top + 0.5f * q;
        if (menu::text_width(gg.label, np) > room) {
            // As a panel row: the name takes the room left of the figure, down to the floor, and
            // past that the figure shrinks as well.
            const menu::LabelBesideValue fit = menu::fit_label_beside_value(
                menu::char_count(gg.label), q, nx, right(), menu::text_width(value, q), 1.5f * q);
            np = fit.p;
            vq = menu::fit_label_pixel(menu::char_count(value), q, fit.value_room);
            vx = right() - menu::text_width(value, vq);
            ny += 3.5f * (q - np);
        }
        menu::draw_text(c, value, vx, top + 0.5f * q + 3.5f * (q - vq), vq, GAUGE_TEXT);
        menu::draw_text(c, gg.label, nx, ny, np, {gg.colour[0], gg.colour[1], gg.colour[2], 1.0f});
        const float by0 = top + 8.0f * q;
        const float by1 = by0 + 3.6f * l.u;
        c.rect(left(), by0, right(), by1, GAUGE_BG);
        // A maximum below 1 counts as 1, so an empty store does not divide by zero. The clamp
        // keeps the bar inside its track: 150 of 100 draws it full.
        const float fraction = between(gg.value / std::max(gg.max, 1.0f), 0.0f, 1.0f);
        c.rect(left(), by0, left() + fraction * l.IW, by1, gg.colour);
        const Rgba edge{gg.colour[0], gg.colour[1], gg.colour[2], 0.7f};
        // The edges come after the fill so they stay visible on top of it.
        c.rect(left(), by0, right(), by0 + 1.5f, edge);
        c.rect(left(), by1 - 1.5f, right(), by1, edge);
        return true;
    }

    void top_part() {
        float y = l.y0 + l.p + l.a + static_cast<float>(l.lines.size()) * 9.0f * l.t + 2.0f * l.u;
        for (const PanelSection& sec : panel.sections) {
            // Heading and first row together need about 17.9u and 2a is 19.2u, so a heading is not
            // left standing without a row. The gauges' test of 2.5a does the same for their first
            // bar.
            if (y + 2.0f * l.a > l.L) return;
            heading(sec.title, y);
            float top = y + 0.72f * l.a + 1.4f * l.u;
            for (const PanelLine& ln : sec.rows) {
                // Leaves the whole top part, not just this section, so later sections and the
                // gauges cannot appear after a missing row.
                if (top + l.a > l.L) return;
                line(ln, top);
                top += l.a;
            }
            y = top + 1.8f * l.u;
        }
        if (panel.gauges.empty() || y + 2.5f * l.a > l.L) return;
        heading(panel.gauges_heading, y);
        float top = y + 0.72f * l.a + 1.4f * l.u;
        const float q = std::max(2.0f, 0.75f * l.u);
        for (const PanelGauge& gg : panel.gauges) {
            if (!gauge(gg, top)) return;
            top += 8.0f * q + 3.6f * l.u + 1.6f * l.u;
        }
    }

    void step_button(float x, float y, float side, std::string_view glyph, UiButton id, const Rgba& colour) {
        c.rect(x, y, x + side, y + side, STEPPER_BG);
        const float th = std::max(2.0f, 0.06f * side);
        c.rect(x, y, x + side, y + th, colour);
        c.rect(x, y + side - th, x + side, y + side, colour);
        c.rect(x, y, x + th, y + side, colour);
        c.rect(x + side - th, y, x + side, y + side, colour);
        c.text_frame(x, y, x + side, y + side, th);
        const float d = std::max(2.0f, 0.42f * side / 7.0f);
        menu::draw_shadowed_text(c, glyph, x + (side - menu::text_width(1, d)) / 2.0f, y + (side - 7.0f * d) / 2.0f, d,
                                 STEPPER_GLYPH, menu::TEXT_SHADOW);
        c.add_button(x, y, x + side, y + side, id);
        // A highlight alpha of 0.4 becomes 0.45 white, laid over the glyph and frame.
        const float flash = c.highlight_alpha(id) / 0.4f * 0.45f;
        if (flash > 0.0f) c.rect(x, y, x + side, y + side, {1.0f, 1.0f, 1.0f, flash});
    }

    void bottom_part() {
        // Starts one gap below L, the extra gap that panel_bottom_height adds.
        float y = l.L + l.g;
        // Capped at 0.34 of the inner width, so the two buttons of a stepper leave room for the
        // value between them. Since sb is at most hb, the height counted for a stepper is enough.
        const float sb = std::min(l.hb, 0.34f * l.IW);
        for (const PanelStepper& st : panel.steppers) {
            const float lw = menu::text_width(st.label, l.u);
            menu::draw_text(c, st.label, left(), y, lw > l.IW ? l.IW * l.u / lw : l.u, STEPPER_LABEL);
            const float top = y + 8.5f * l.u;
            // The plus button is drawn only beside a minus button; a stepper without minus shows
            // just its label and value.
            if (st.minus) {
                step_button(left(), top, sb, "-", *st.minus, st.colour);
                if (st.plus) step_button(right() - sb, top, sb, "+", *st.plus, st.colour);
            }
            const float v0 = std::max(2.0f, 0.5f * l.hb / 7.0f);
            const float wv = std::max(1.0f, l.IW - 2.3f * sb);
            const float vw = menu::text_width(st.value, v0);
            // Shrinks the value to the space between the buttons, with no lower limit, so it does
            // not run under them.
            const float v = vw > wv ? v0 * wv / vw : v0;
            menu::draw_shadowed_text(c, st.value, left() + l.IW / 2.0f - menu::text_width(st.value, v) / 2.0f,
                                     top + sb / 2.0f - 3.5f * v, v, st.colour, menu::TEXT_SHADOW);
            y = top + sb + l.g;
        }
        const float half = (l.IW - l.g) / 2.0f;
        // Takes the actions in pairs; an odd last one spans the full width.
        for (size_t i = 0; i < panel.actions.size(); i += 2) {
            const PanelButton& first = panel.actions[i];
            if (i + 1 < panel.actions.size()) {
                const PanelButton& second = panel.actions[i + 1];
                draw_tile_button(c, left(), y, half, l.hb, first.label, first.button, first.colour, l.u);
                draw_tile_button(c, left() + half + l.g, y, half, l.hb, second.label, second.button, second.colour, l.u);
            } else {
                draw_tile_button(c, left(), y, l.IW, l.hb, first.label, first.button, first.colour, l.u);
            }
            y += l.hb + l.g;
        }
    }
};

}  // namespace

void draw_selection_panel(UiCanvas& c, const HudMetrics& k, const SelectionPanel& panel) {
    const PanelLayout l = panel_layout(panel, k, c.ui_scale);
    c.rect(l.x0, l.y0, l.x0 + l.P, l.y0 + l.h, BACKGROUND);
    const float fr = std::max(1.5f, 0.008f * l.P);
    c.rect(l.x0, l.y0, l.x0 + l.P, l.y0 + fr, panel.accent);
    c.rect(l.x0, l.y0 + l.h - fr, l.x0 + l.P, l.y0 + l.h, panel.accent);
    c.rect(l.x0, l.y0, l.x0 + fr, l.y0 + l.h, panel.accent);
    c.rect(l.x0 + l.P - fr, l.y0, l.x0 + l.P, l.y0 + l.h, panel.accent);
    c.text_frame(l.x0, l.y0, l.x0 + l.P, l.y0 + l.h, fr);

    const float left = l.x0 + l.p;
    menu::draw_mini_icon(c, left, l.y0 + l.p + 0.25f * l.u, 6.5f * l.u, panel.icon);
    const size_t tn = menu::char_count(panel.title);
    // A title of n characters is 6n - 1 dots wide, and 8.5u is set aside for the icon. With u = 3,
    // IW = 300 and 20 characters, 274.5/119 gives about 2.3 instead of 3. An empty title would
    // give -1 dots, hence the floor of 1.
    const float tp = std::min(l.u, (l.IW - 8.5f * l.u) / std::max(1.0f, 6.0f * static_cast<float>(tn) - 1.0f));
    menu::draw_text(c, panel.title, left + 8.5f * l.u, l.y0 + l.p, tp, TITLE);
    for (size_t i = 0; i < l.lines.size(); ++i)
        menu::draw_text(c, l.lines[i], left, l.y0 + l.p + l.a + static_cast<float>(i) * 9.0f * l.t, l.t, DESCRIPTION);

    PanelPainter painter{c, l, panel};
    painter.top_part();
    painter.bottom_part();
}

}  // namespace vesk::hud

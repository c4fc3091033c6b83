/*
 * Builds one frame of the in-game HUD as rectangles, text and button areas in a UiCanvas.
 * draw_game_hud begins the canvas, derives one HudMetrics from the window and the canvas's
 * interface scale, and passes it to each section, so corner buttons, catalogue and toggles agree
 * on margins and sizes. Later sections lie over earlier ones, which makes the call order part of
 * the layout. The open catalogue and the collapsed HUD are flags read from the canvas, while the
 * other states arrive in HudInputs.
 */
#include "hud/game_hud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "hud/panel_layout.h"
#include "hud/resource_readouts.h"
#include "menu/button.h"
#include "menu/catalogue_rows.h"
#include "menu/font.h"
#include "menu/icons.h"
#include "menu/shapes.h"
#include "world/records.h"

namespace vesk::hud {

namespace {

constexpr Rgba CORNER_BG{0.05f, 0.04f, 0.07f, 0.5f};
// One colour per building kind, indexed by the kind's number. The catalogue loop runs over the
// same 11 kinds, so a new kind needs an entry here and a higher loop bound there.
constexpr std::array<std::array<float, 3>, 11> KIND_RGB = {{
    {0.42f, 0.9f, 1.0f}, {1.0f, 0.82f, 0.34f}, {0.96f, 0.58f, 0.28f}, {0.35f, 0.95f, 0.84f},
    {0.78f, 0.62f, 1.0f}, {0.76f, 0.84f, 0.92f}, {0.48f, 0.88f, 1.0f}, {0.42f, 1.0f, 0.7f},
    {0.92f, 0.8f, 0.52f}, {0.46f, 0.72f, 1.0f}, {1.0f, 0.66f, 0.36f},
}};

void square(UiCanvas& c, float cx, float cy, float side, const Rgba& col) {
    c.rect(cx - side / 2.0f, cy - side / 2.0f, cx + side / 2.0f, cy + side / 2.0f, col);
}

// Four bars of thickness t along the inside of (x0, y0)–(x1, y1).
void outline(UiCanvas& c, float x0, float y0, float x1, float y1, float t, const Rgba& col) {
    // The bars lie wholly inside the box, so a frame never widens its button. Horizontal and
    // vertical bars both cover the corners.
    c.rect(x0, y0, x1, y0 + t, col);
    c.rect(x0, y1 - t, x1, y1, col);
    c.rect(x0, y0, x0 + t, y1, col);
    c.rect(x1 - t, y0, x1, y1, col);
}

}  // namespace

// A window side of 0 counts as 1, so later divisions by these sizes stay defined. The corner
// button follows the shorter side with the scale capped at 1.2, but its floor of 38 px grows with
// the full scale: at 1920×1080 and scale 1 it is 0.06·1080 = 64.8, and at scale 2.5 the floor of
// 95 beats the capped 77.76.
HudMetrics hud_metrics(uint32_t width, uint32_t height, float s) {
    HudMetrics k;
    k.W = static_cast<float>(std::max<uint32_t>(width, 1));
    k.H = static_cast<float>(std::max<uint32_t>(height, 1));
    k.S = std::min(k.W, k.H);
    k.b = std::max(0.06f * k.S * std::min(s, 1.2f), 38.0f * s);
    k.m = menu::hud_margin(k.S);
    k.B = menu::hud_base_size(k.S, s);
    return k;
}

Rgba kind_color(uint8_t kind) {
    // A kind past the end of the table takes the last colour instead of reading outside it.
    const auto& c = KIND_RGB[std::min<size_t>(kind, KIND_RGB.size() - 1)];
    return {c[0], c[1], c[2], 1.0f};
}

std::string cost_text(uint8_t kind) {
    const BuildingSpec& sp = spec(static_cast<BuildingKind>(kind));
    std::string out;
    if (sp.cost[0] > 0.0f) out += fmt::format("{}М", std::lround(sp.cost[0]));
    if (sp.cost[1] > 0.0f) {
        // The space goes in only after a metal part, so a cost in regolith alone has no leading
        // blank. With neither cost the result is an empty string.
        if (!out.empty()) out += ' ';
        out += fmt::format("{}Р", std::lround(sp.cost[1]));
    }
    return out;
}

// The left column is stacked by fixed offsets: toggle at m, clear-selection at 1.5m + b with side
// 1.4b, debug spawn at 2m + 3b. With b = 60 and m = 10 these start at 10, 75 and 200, and the
// second ends at 159, so the spawn button keeps its place with or without a selection.
void draw_corner_controls(UiCanvas& c, const HudMetrics& k, bool has_selection) {
    const float b = k.b;
    const float m = k.m;
    const float W = k.W;

    // HUD toggle: a chevron down while collapsed, up while expanded.
    c.rect(m, m, m + b, m + b, CORNER_BG);
    c.text_frame(m, m, m + b, m + b, 0.0f);
    const float d = std::max(1.0f, 0.13f * b);
    // Five squares form the chevron, and a is the distance from its middle. Collapsed, the middle
    // sits at 0.6b and the ends at 0.32b, so it points down; expanded, they sit at 0.36b and
    // 0.64b, so it points up.
    for (int i = -2; i <= 2; ++i) {
        const float a = static_cast<float>(std::abs(i));
        const float top = c.hud_collapsed ? m + 0.6f * b - 0.14f * b * a : m + 0.36f * b + 0.14f * b * a;
        const float cx = m + b / 2.0f + 0.14f * b * static_cast<float>(i);
        c.rect(cx - d / 2.0f, top, cx + d / 2.0f, top + d, {0.6f, 0.85f, 1.0f, 0.9f});
    }
    menu::register_button(c, m, m, b, b, UiButton::HudToggle, {1, 1, 1});

    if (!c.hud_collapsed) {
        const float y0 = 2.0f * m + 3.0f * b;
        c.rect(m, y0, m + 2.0f * b, y0 + b, CORNER_BG);
        const float t = std::max(2.0f, 0.05f * b);
        c.rect(m, y0, m + 2.0f * b, y0 + t, {0.55f, 1.0f, 0.65f, 0.8f});
        c.rect(m, y0 + b - t, m + 2.0f * b, y0 + b, {0.55f, 1.0f, 0.65f, 0.8f});
        c.text_frame({m, y0, m + 2.0f * b, y0 + b, {}}, {m, y0 + t, m + 2.0f * b, y0 + b - t, {}});
        // Glyphs are 7 pixels high, so this size makes the text 0.34b tall. The 5 passed to
        // text_width below is the length of "+1000" and must change with it.
        const float p = std::max(1.0f, 0.34f * b / 7.0f);
        menu::draw_text(c, "+1000", m + (2.0f * b - menu::text_width(5, p)) / 2.0f, 2.0f * m + 3.5f * b - 3.5f * p, p,
                        {0.75f, 1.0f, 0.8f, 0.95f});
        menu::register_button(c, m, y0, 2.0f * b, b, UiButton::DebugSpawn, {1, 1, 1});
    }

    // Menu: the control reaches into the corner beyond the drawn square.
    c.rect(W - b - m, m, W - m, m + b, CORNER_BG);
    c.text_frame(W - b - m, m, W - m, m + b, 0.0f);
    for (float top : {0.27f, 0.47f, 0.67f})
        c.rect(W - m - 0.8f * b, m + top * b, W - m - 0.2f * b, m + top * b + 0.09f * b, {1.0f, 1.0f, 1.0f, 0.9f});
    c.add_button(W - m - 1.4f * b, 0.0f, W, m + 1.4f * b, UiButton::MenuOpen);
    // The flash gets the drawn square's bounds separately, because the area registered above is
    // larger: with b = 60 and m = 10 it is 94 px on a side, flush with the window corner.
    c.highlight(W - b - m, m, W - m, m + b, UiButton::MenuOpen);

    if (has_selection) {
        const float e = 1.4f * b;
        const float y0 = 1.5f * m + b;
        c.rect(m, y0, m + e, y0 + e, CORNER_BG);
        c.text_frame(m, y0, m + e, y0 + e, 0.0f);
        const float cx = m + e / 2.0f;
        const float cy = y0 + e / 2.0f;
        const float q = std::max(1.5f, 0.1f * e);
        const float r = 0.3f * e;
        const Rgba red{1.0f, 0.35f, 0.3f, 0.95f};
        // A ring of 16 squares, 22.5 degrees apart.
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / 16.0f;
            square(c, cx + r * std::cos(a), cy + r * std::sin(a), q, red);
        }
        // Seven squares make the diagonal stroke. The outermost are 3g = 0.69r from the centre on
        // each axis, about 0.97r along the diagonal, so the stroke ends on the ring.
        const float g = 1.6f * r / 7.0f;
        for (int i = -3; i <= 3; ++i) square(c, cx + g * i, cy + g * i, q, red);
        menu::register_button(c, m, y0, e, e, UiButton::ClearSelect, {1, 1, 1});
    }
}

// Lays out the cards in centred rows and registers a button over each. When a row does not hold
// CATALOGUE_ROW_CARDS cards, the room ends one margin left of the selection panel, whether or not
// a panel is shown; that bound repeats the x0 formula of panel_layout and must change with it.
void draw_build_catalogue(UiCanvas& c, const HudMetrics& k) {
    const float s = c.ui_scale;
    const menu::CatalogueLayout l = menu::catalogue_layout(k.W, k.H, s);
    const menu::CatalogueCards& cards = l.cards;
    const int per_row = cards.per_row;
    const float u2 = cards.w;
    const float h2 = cards.h;
    const float g2 = l.gap;
    const float tl = l.label_p;
    const float tc = l.cost_p;
    const float iw = cards.text_room;
    // Rows of four run clear of a building's panel, wider than the reserve on such windows.
    const float room = per_row == menu::CATALOGUE_ROW_CARDS
                           ? l.room
                           : std::min(l.room, k.W - panel_width(k, s) - 0.02f * k.S - k.m - l.x_start);
    const float row_w = per_row * u2 + (per_row - 1) * g2;
    const float x_left = l.x_start + (room - row_w) / 2.0f;
    const float y_top = l.top;
    // Shrinks a text's pixel size in proportion until it fills the card's text room: 120 px wide
    // at size 2 with 90 px of room gives 1.5. The size stops at 1, so a very long text can still
    // run over.
    const auto fitted = [&](size_t chars, float p) {
        const float L = menu::text_width(chars, p);
        return iw < L ? std::max(1.0f, p * iw / std::max(1.0f, L)) : p;
    };
    for (uint8_t i = 0; i < 11; ++i) {
        const int r = cards.row_of(i);
        const int j = cards.column_of(i);
        const int n = cards.cards_in_row(r);
        // Centres a row that holds fewer cards than the full ones. With cards of 100 and gaps of
        // 10, a full row of four is 430 wide and a row of three 320, so the short row starts 55
        // further right.
        const float o = (row_w - (n * u2 + (n - 1) * g2)) / 2.0f;
        const float x0 = x_left + o + j * (u2 + g2);
        const float y0 = y_top + r * (h2 + g2);
        const Rgba colour = kind_color(i);
        const std::string cost = cost_text(i);
        menu::draw_button(c, x0, y0, u2, h2, colour, 0.72f);
        const float ix = x0 + u2 / 2.0f - 0.22f * h2;
        const float iy = y0 + 0.06f * h2;
        c.rect(ix, iy, ix + 0.44f * h2, iy + 0.44f * h2, {0.015f, 0.045f, 0.075f, 0.88f});
        menu::draw_icon(c, i, ix, iy, 0.44f * h2, colour);
        const std::string_view label = spec(static_cast<BuildingKind>(i)).label;
        const size_t ln = menu::char_count(label);
        const float pl = fitted(ln, tl);
        const float ly = y0 + 0.54f * h2;
        menu::draw_text(c, label, x0 + u2 / 2.0f - menu::text_width(ln, pl) / 2.0f, ly, pl, {0.9f, 0.98f, 1.0f, 1.0f});
        const size_t cn = menu::char_count(cost);
        const float pc = fitted(cn, tc);
        // The cost hangs from the label's fitted size, so it moves up when a long label was
        // shrunk.
        menu::draw_text(c, cost, x0 + u2 / 2.0f - menu::text_width(cn, pc) / 2.0f, ly + 7.0f * pl + 0.025f * h2, pc,
                        {0.62f, 0.86f, 0.78f, 1.0f});
        // Button numbers follow BuildMainBase in the order of the building kinds; reordering
        // either one makes a card start the wrong building.
        const UiButton id{static_cast<UiButtonKind>(UiButton(UiButton::BuildMainBase).number() + i)};
        c.add_button(x0, y0, x0 + u2, y0 + h2, id);
        const float flash = c.highlight_alpha(id);
        // Drawn last so the flash tints icon and texts too. It uses the card's own colour, and a
        // highlight alpha of 0.4 becomes 0.42.
        if (flash > 0.0f) c.rect(x0, y0, x0 + u2, y0 + h2, {colour[0], colour[1], colour[2], flash / 0.4f * 0.42f});
    }
}

namespace {

constexpr Rgba ON_GREEN{0.45f, 1.0f, 0.62f, 1.0f};
constexpr Rgba BLUE{0.3f, 0.85f, 1.0f, 1.0f};
constexpr Rgba HIDDEN{0.45f, 0.58f, 0.64f, 0.78f};
constexpr Rgba ACTIVE{0.4f, 1.0f, 0.55f, 1.0f};
constexpr Rgba UNAVAILABLE{0.45f, 0.5f, 0.55f, 0.7f};

// Pen for the toggle icons: the canvas, the button's top-left corner, its side and the icon
// colour. r takes fractions of the side; rp takes pixel offsets from the corner, which lets an
// icon put a pixel floor under its line widths.
struct Toggle {
    UiCanvas& c;
    float X, Y, cs;
    Rgba col;

    void r(float a, float b, float cc, float d) { c.rect(X + a * cs, Y + b * cs, X + cc * cs, Y + d * cs, col); }
    void rp(float x0, float y0, float x1, float y1) { c.rect(X + x0, Y + y0, X + x1, Y + y1, col); }
};

// Open shows an arrow pointing left; closed shows stacked bricks with one more hanging from a
// line.
void catalogue_icon(Toggle& t, bool open) {
    const float c = t.cs;
    if (open) {
        const float a = std::max(2.0f, 0.085f * c);
        t.rp(0.27f * c, 0.46f * c, 0.75f * c, 0.46f * c + a);
        // The arrow head grows from the tip in steps of 0.82a, less than a square's side, so its
        // squares overlap without gaps.
        for (int j = 0; j <= 4; ++j) {
            const float o = 0.82f * a * j;
            t.rp(0.27f * c + o, 0.46f * c - o, 0.27f * c + o + a, 0.46f * c - o + a);
            t.rp(0.27f * c + o, 0.46f * c + o, 0.27f * c + o + a, 0.46f * c + o + a);
        }
        return;
    }
    // The joint between bricks is at least one pixel, so they stay apart on small buttons. Each
    // higher row moves up by one more joint.
    const float e = std::max(1.0f, 0.035f * c);
    t.rp(0.16f * c, 0.7f * c, 0.36f * c, 0.815f * c);
    t.rp(0.36f * c + e, 0.7f * c, 0.56f * c + e, 0.815f * c);
    t.rp(0.56f * c + 2 * e, 0.7f * c, 0.76f * c + 2 * e, 0.815f * c);
    // The second row starts with a brick about half as wide, which staggers its joints against the
    // row below.
    t.rp(0.16f * c, 0.585f * c - e, 0.256f * c, 0.7f * c - e);
    t.rp(0.256f * c + e, 0.585f * c - e, 0.456f * c + e, 0.7f * c - e);
    t.rp(0.456f * c + 2 * e, 0.585f * c - e, 0.656f * c + 2 * e, 0.7f * c - e);
    t.rp(0.16f * c, 0.47f * c - 2 * e, 0.36f * c, 0.585f * c - 2 * e);
    t.rp(0.43f * c, 0.3665f * c - 2 * e, 0.63f * c, 0.4815f * c - 2 * e);
    const float pw = std::max(1.0f, 0.05f * c);
    t.rp(0.53f * c - pw / 2.0f, 0.14f * c, 0.53f * c + pw / 2.0f, 0.3665f * c - 2 * e);
}

void box_outline(Toggle& t, float a, float b, float cc, float d, float u) {
    const float c = t.cs;
    t.rp(a * c, b * c, cc * c, b * c + u);
    t.rp(a * c, d * c - u, cc * c, d * c);
    t.rp(a * c, b * c, a * c + u, d * c);
    t.rp(cc * c - u, b * c, cc * c, d * c);
}

void bubbles_icon(Toggle& t) {
    const float c = t.cs;
    const float u = std::max(2.0f, 0.055f * c);
    box_outline(t, 0.2f, 0.23f, 0.8f, 0.65f, u);
    t.rp(0.32f * c, 0.65f * c - u, 0.32f * c + u, 0.79f * c - u);
    t.rp(0.32f * c, 0.75f * c, 0.48f * c, 0.75f * c + u);
    t.rp(0.32f * c, 0.35f * c, 0.68f * c, 0.35f * c + u);
    t.rp(0.32f * c, 0.46f * c, 0.58f * c, 0.46f * c + u);
}

void bars_icon(Toggle& t) {
    const float c = t.cs;
    const float u = std::max(2.0f, 0.055f * c);
    box_outline(t, 0.2f, 0.24f, 0.8f, 0.4f, u);
    // The fill takes 62% of the space inside the outline: at c = 100 the line is 5.5, the inside
    // 49 and the fill about 30 px.
    t.rp(0.2f * c + u, 0.24f * c + u, 0.2f * c + u + 0.62f * (0.6f * c - 2 * u), 0.4f * c - u);
    box_outline(t, 0.28f, 0.5f, 0.72f, 0.76f, u);
}

void follow_icon(Toggle& t) {
    const float c = t.cs;
    const float w = std::max(2.0f, 0.06f * c);
    const float lo = 0.2f * c;
    const float hi = 0.8f * c;
    const float arm = 0.22f * c;
    // Four corner brackets, two bars each, around a centre square of at least 3 px.
    t.rp(lo, lo, lo + arm, lo + w);
    t.rp(lo, lo, lo + w, lo + arm);
    t.rp(hi - arm, lo, hi, lo + w);
    t.rp(hi - w, lo, hi, lo + arm);
    t.rp(lo, hi - w, lo + arm, hi);
    t.rp(lo, hi - arm, lo + w, hi);
    t.rp(hi - arm, hi - w, hi, hi);
    t.rp(hi - w, hi - arm, hi, hi);
    const float q = std::max(3.0f, 0.12f * c);
    t.rp(c / 2.0f - q / 2.0f, c / 2.0f - q / 2.0f, c / 2.0f + q / 2.0f, c / 2.0f + q / 2.0f);
}

// Both camera toggles use 1 for active and 2 for unavailable; other values take the plain blue.
Rgba tri_state(uint8_t state) { return state == 1 ? ACTIVE : state == 2 ? UNAVAILABLE : BLUE; }

}  // namespace

void draw_view_toggles(UiCanvas& c, const HudMetrics& k, const HudInputs& in) {
    const float cs = 0.574f * k.B;
    const float d = cs + std::max(0.16f * cs, 0.5f * k.m);
    const float y_base = k.H - k.m - cs;
    const Rgba bg{0.04f, 0.12f, 0.18f, 0.82f};
    const Rgba bg_view{0.04f, 0.12f, 0.18f, 0.72f};
    struct Row {
        UiButton id;
        Rgba bg;
        Rgba col;
    };
    // The order here is the order on screen from the bottom up, and the switch below picks icons
    // by the same index, so the two must change together.
    const Row rows[5] = {
        {UiButton::BuildPanelToggle, bg, c.catalogue_open ? ON_GREEN : BLUE},
        {UiButton::StatusBubblesToggle, bg, in.bubbles_shown ? ON_GREEN : HIDDEN},
        {UiButton::BuildingBarsToggle, bg, in.bars_shown ? ON_GREEN : HIDDEN},
        {UiButton::FirstPersonToggle, bg_view, tri_state(in.first_person_state)},
        {UiButton::FollowToggle, bg_view, tri_state(in.follow_state)},
    };
    for (int i = 0; i < 5; ++i) {
        const float X = k.m;
        const float Y = y_base - static_cast<float>(i) * d;
        c.rect(X, Y, X + cs, Y + cs, rows[i].bg);
        outline(c, X, Y, X + cs, Y + cs, std::max(2.0f, 0.05f * cs), rows[i].col);
        c.text_frame(X, Y, X + cs, Y + cs, std::max(2.0f, 0.05f * cs));
        Toggle t{c, X, Y, cs, rows[i].col};
        switch (i) {
            case 0: catalogue_icon(t, c.catalogue_open); break;
            case 1: bubbles_icon(t); break;
            case 2: bars_icon(t); break;
            case 3: menu::draw_eye(c, X, Y, cs, rows[i].col); break;
            default: follow_icon(t); break;
        }
        // Registered in every state, also when the colour says unavailable.
        menu::register_button(c, X, Y, cs, cs, rows[i].id, {1, 1, 1});
    }
}

// begin comes before any drawing, and the selection panel comes last so it covers whatever it
// overlaps. hud_collapsed is not tested here; of the sections in this file only
// draw_corner_controls reads it.
void draw_game_hud(UiCanvas& c, uint32_t width, uint32_t height, const HudInputs& in) {
    c.begin(width, height);
    const HudMetrics k = hud_metrics(width, height, c.ui_scale);
    // Markers first, under every control.
    draw_screen_markers(c, k.W, k.H, in.markers);
    draw_corner_controls(c, k, in.has_selection);
    draw_resource_readouts(c, k, in);
    if (c.catalogue_open) draw_build_catalogue(c, k);
    draw_view_toggles(c, k, in);
    if (in.panel) draw_selection_panel(c, k, *in.panel);
}

}  // namespace vesk::hud

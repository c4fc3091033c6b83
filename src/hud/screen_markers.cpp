/*
 * Draws flat markers from plain rectangles, a cross helper and pixel text at positions already
 * given in screen pixels. draw_screen_markers issues them kind by kind: reticle, crosses, pins,
 * then labels. Labels are the one kind fitted to the window: label_box computes the geometry
 * without drawing, and draw_hopper_label builds the box, frame, stem and text from that result.
 */
#include "hud/screen_markers.h"

#include <algorithm>

#include "hud/layout_math.h"
#include "menu/font.h"
#include "menu/shapes.h"

namespace vesk::hud {

namespace {

constexpr Rgba CROSS{1.0f, 0.22f, 0.16f, 0.95f};
constexpr Rgba LABEL_BOX{0.025f, 0.07f, 0.11f, 0.9f};
constexpr Rgba LABEL_FRAME{0.45f, 0.92f, 1.0f, 0.98f};
constexpr Rgba LABEL_TEXT{0.88f, 0.98f, 1.0f, 1.0f};
constexpr float POLE_PX = 64.0f;
constexpr float STRIPE_PX = 2.6f;
constexpr float STRIPE_WIDTHS[5] = {14.0f, 11.2f, 8.4f, 5.6f, 2.8f};

}  // namespace

void draw_reticle(UiCanvas& c, const ScreenReticle& rt) {
    if (rt.shown != 1) return;
    const float L = 0.55f * rt.r;
    const float k = std::max(0.16f * rt.r, 2.0f);
    // Each corner gets one horizontal and one vertical bar running inwards from it. For r = 20 the
    // bars are 11 px long and 3.2 px thick, which leaves 18 px open in the middle of each side.
    for (const auto& [sx, sy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}}) {
        const float px = rt.x + rt.r * sx;
        const float py = rt.y + rt.r * sy;
        const float hx = sx < 0.0f ? px : px - L;
        c.rect(hx, py - k / 2.0f, hx + L, py + k / 2.0f, rt.colour);
        const float vy = sy < 0.0f ? py : py - L;
        c.rect(px - k / 2.0f, vy, px + k / 2.0f, vy + L, rt.colour);
    }
}

void draw_pin(UiCanvas& c, const PinMarker& pin) {
    const auto& [r, g, b] = pin.rgb;
    c.rect(pin.x - 1.0f, pin.y - POLE_PX, pin.x + 1.0f, pin.y, {r, g, b, 0.75f * pin.a});
    float top = pin.y - POLE_PX;
    // The stripes are stacked without gaps from the pole's top and get shorter downwards, forming
    // a tapering flag 13 px high to the right of the pole.
    for (float w : STRIPE_WIDTHS) {
        c.rect(pin.x + 1.0f, top, pin.x + 1.0f + w, top + STRIPE_PX, {r, g, b, pin.a});
        top += STRIPE_PX;
    }
}

LabelBox label_box(const HopperLabel& label, float W, float H) {
    const float S = std::min(W, H);
    LabelBox bx;
    // The dot size follows the shorter window side within limits: S = 1080 gives 3.456, so the box
    // is about 38 px high and the gap above the marked point about 19 px.
    bx.q = between(0.0032f * S, 2.2f, 4.2f);
    bx.p = 3.2f * bx.q;
    bx.e = std::max(2.0f, 0.8f * bx.q);
    // The cap of W - 8 leaves 4 px free at both sides, matching the 4 px limits used for x0.
    bx.w = std::min(2.0f * bx.p + menu::text_width(label.text, bx.q), W - 8.0f);
    bx.h = 11.0f * bx.q;
    const float gap = std::max(0.018f * S, 12.0f);
    bx.x0 = between(label.x - bx.w / 2.0f, 4.0f, std::max(W - bx.w - 4.0f, 4.0f));
    // The box sits above the point and is pushed down near the top edge. At S = 1080 a point at y
    // = 30 puts the box at 4, so it covers the point. The inner max keeps the lower limit at 4 or
    // more in a window too low for the box.
    bx.y0 = std::min(std::max(label.y - bx.h - gap, 4.0f), std::max(H - bx.h - 4.0f, 4.0f));
    return bx;
}

void draw_hopper_label(UiCanvas& c, const HopperLabel& label, float W, float H) {
    const LabelBox bx = label_box(label, W, H);
    const float x1 = bx.x0 + bx.w;
    const float y1 = bx.y0 + bx.h;
    // The stem needs room below the box; when the box was pushed down over the point, both the
    // stem and its square end are left out.
    if (label.y > y1) {
        // On a box narrower than two frame bars the stem keeps to the box's right end.
        const float xs = between(label.x, bx.x0 + bx.e, x1 - bx.e);
        c.rect(xs - bx.e / 2.0f, y1, xs + bx.e / 2.0f, label.y, LABEL_FRAME);
        const float half = 1.2f * bx.e;
        c.rect(xs - half, label.y - half, xs + half, label.y + half, LABEL_FRAME);
    }
    c.rect(bx.x0, bx.y0, x1, y1, LABEL_BOX);
    c.rect(bx.x0, bx.y0, x1, bx.y0 + bx.e, LABEL_FRAME);
    c.rect(bx.x0, y1 - bx.e, x1, y1, LABEL_FRAME);
    c.rect(bx.x0, bx.y0, bx.x0 + bx.e, y1, LABEL_FRAME);
    c.rect(x1 - bx.e, bx.y0, x1, y1, LABEL_FRAME);
    // Glyphs are 7 dots high in a box of 11, so starting 2 dots down centres the text vertically.
    menu::draw_text(c, label.text, bx.x0 + bx.p, bx.y0 + 2.0f * bx.q, bx.q, LABEL_TEXT);
}

void draw_screen_markers(UiCanvas& c, float W, float H, const ScreenMarkers& mk) {
    draw_reticle(c, mk.reticle);
    for (const CrossMarker& x : mk.crosses) menu::draw_cross(c, x.x - x.z / 2.0f, x.y - x.z / 2.0f, x.z, x.z, CROSS);
    for (const PinMarker& pin : mk.pins) draw_pin(c, pin);
    for (const HopperLabel& label : mk.labels) draw_hopper_label(c, label, W, H);
}

}  // namespace vesk::hud

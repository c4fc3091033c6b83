/*
 * Builds each icon and instrument by appending axis-aligned filled rectangles to the caller's
 * canvas. Nothing is kept between calls, and sizes are computed afresh from the arguments, often
 * with a floor of a pixel or so to keep small marks visible. Later rectangles blend over earlier
 * ones, so the order of calls inside a function is its layering. The touch reader draws nothing:
 * it takes its squares from cockpit_cluster, the single source of that geometry, and tests each
 * point against them.
 */
#include "menu/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk::menu {

namespace {

void centred_square(UiCanvas& c, float cx, float cy, float side, const Rgba& color) {
    c.rect(cx - side / 2.0f, cy - side / 2.0f, cx + side / 2.0f, cy + side / 2.0f, color);
}

}  // namespace

void draw_corner_marks(UiCanvas& c, float x, float y, float w, float h, float L, float T, const Rgba& color) {
    // Each corner gets a horizontal and a vertical bar that share a T by T square, so a
    // translucent colour blends twice there.
    const std::array<std::array<float, 4>, 8> bars = {{{x, y, x + L, y + T},
                                                       {x, y, x + T, y + L},
                                                       {x + w - L, y, x + w, y + T},
                                                       {x + w - T, y, x + w, y + L},
                                                       {x, y + h - T, x + L, y + h},
                                                       {x, y + h - L, x + T, y + h},
                                                       {x + w - L, y + h - T, x + w, y + h},
                                                       {x + w - T, y + h - L, x + w, y + h}}};
    for (const auto& [x0, y0, x1, y1] : bars) {
        c.rect(x0, y0, x1, y1, color);
        // A border of 0 makes the inside equal to the whole bar.
        c.text_frame(x0, y0, x1, y1, 0.0f);
    }
}

void draw_cross(UiCanvas& c, float x, float y, float w, float h, const Rgba& color) {
    // The arms depend on h alone; w only moves the centre. For h = 100, q is 9 and the centres run
    // from -27 to 27, so the cross spans 63 pixels. At k = 0 both squares fall on the centre.
    const float q = 0.09f * h;
    const float cx = x + w / 2.0f;
    const float cy = y + h / 2.0f;
    for (int k = -3; k <= 3; ++k) {
        centred_square(c, cx + k * q, cy + k * q, q, color);
        centred_square(c, cx + k * q, cy - k * q, q, color);
    }
}

void draw_eye(UiCanvas& c, float x, float y, float s, const Rgba& color) {
    const float cx = x + s / 2.0f;
    const float cy = y + s / 2.0f;
    const float d = std::max(0.08f * s, 1.5f);
    for (int i = 0; i <= 8; ++i) {
        // u runs from -1 to 1 and the bulge is a parabola in it. For s = 100 the arcs meet at the
        // corners 30 pixels either side of the centre (i = 0 and 8, bulge 0) and stand 20 pixels
        // above and below it at i = 4.
        const float u = static_cast<float>(i) / 4.0f - 1.0f;
        const float bulge = (1.0f - u * u) * 0.2f * s;
        const float dx = cx + 0.3f * s * u;
        centred_square(c, dx, cy - bulge, d, color);
        centred_square(c, dx, cy + bulge, d, color);
    }
    centred_square(c, cx, cy, std::max(0.16f * s, 2.0f), color);
}

void draw_attitude_bar(UiCanvas& c, float cx, float cy, float R, float angle, const Rgba& color) {
    const float q = std::max(0.2f * R, 2.5f);
    const float a = std::max(0.18f * q, 1.0f);
    // b is twice a, floors included, so the reference bar stays centred on cy at each size.
    const float b = std::max(0.36f * q, 2.0f);
    c.rect(cx - 1.25f * R, cy - a, cx + 1.25f * R, cy - a + b, {0.55f, 0.66f, 0.72f, 0.5f});
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    const Rgba tip{1.0f, 0.95f, 0.7f, 1.0f};
    for (int i = 0; i <= 10; ++i) {
        const float f = static_cast<float>(i) / 10.0f;
        // d goes from -R to R along the bar; the sine is subtracted because y grows downwards.
        // With ten steps, f passes 0.82 only at i = 9 and 10, so the two dots at the +R end take
        // the tip colour.
        const float d = (f - 0.5f) * 2.0f * R;
        centred_square(c, cx + d * cs, cy - d * sn, q, f <= 0.82f ? color : tip);
    }
    // The -R end, where the dot of i = 0 already lies; the larger square covers it. The next two
    // squares are offset by (sn, cs), perpendicular to the bar's screen direction (cs, -sn), so
    // they turn with it.
    const float ex = cx - R * cs;
    const float ey = cy + R * sn;
    centred_square(c, ex, ey, 1.2f * q, {1.0f, 0.55f, 0.2f, 0.95f});
    centred_square(c, ex - 1.5f * q * sn, ey - 1.5f * q * cs, 0.8f * q, color);
    centred_square(c, ex + 1.5f * q * sn, ey + 1.5f * q * cs, 0.8f * q, color);
}

void draw_segment_gauge(UiCanvas& c, float x, float y, float w, float h, float fraction, const Rgba& color) {
    // NaN is caught first because std::clamp would pass it through into the widths.
    const float p = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    const Rgba dark{0.02f, 0.05f, 0.08f, 1.0f};
    c.rect(x, y, x + w, y + h, dark);
    c.rect(x, y, x + p * w, y + h, color);
    c.rect(x, y, x + p * w, y + std::max(0.32f * h, 1.0f), {1.0f, 1.0f, 1.0f, 0.14f});
    const float t = std::max(0.12f * h, 1.0f);
    for (int k = 1; k <= 4; ++k) {
        // Ticks are centred on the fifths of the width: for w = 100 at 20, 40, 60 and 80. They
        // come after the fill so that they show over it.
        const float left = x + k * w / 5.0f - t / 2.0f;
        c.rect(left, y, left + t, y + h, {0.02f, 0.05f, 0.08f, 0.85f});
    }
    const float e = std::max(0.1f * h, 1.0f);
    const Rgba line{0.3f, 0.6f, 0.7f, 0.7f};
    c.rect(x, y, x + w, y + e, line);
    c.rect(x, y + h - e, x + w, y + h, line);
}

void draw_arrow_mark(UiCanvas& c, float x, float y, float S, uint8_t direction, const Rgba& color) {
    const float s = S / 5.0f;
    const float t = std::max(0.95f * s, 2.0f);
    for (int k = 1; k <= 5; ++k) {
        // The length never drops below the thickness. For S = 50, s is 10 and t 9.5: the bars grow
        // from 17 to 85 pixels while step moves them from the tip back towards the anchor.
        // Directions 1 and 3 also subtract t, so the first bar's outer edge lands exactly S away.
        const float l = std::max(1.7f * k * s, t);
        const float step = (k - 1) * s;
        switch (direction) {
            case 0: c.box(x - l / 2.0f, y - S + step, l, t, color); break;
            case 1: c.box(x - l / 2.0f, y + S - step - t, l, t, color); break;
            case 2: c.box(x - S + step, y - l / 2.0f, t, l, color); break;
            default: c.box(x + S - step - t, y - l / 2.0f, t, l, color); break;
        }
    }
}

CockpitCluster cockpit_cluster(uint32_t width, uint32_t height) {
    const float W = static_cast<float>(std::max<uint32_t>(width, 1));
    const float H = static_cast<float>(std::max<uint32_t>(height, 1));
    const float m = std::min(W, H);
    CockpitCluster k;
    k.b = std::clamp(0.095f * m, 44.0f, 96.0f);
    k.g = 0.12f * k.b;
    // Distance from the cluster centre to the outer edge of a button: half the empty middle
    // square, the gap and one full side.
    const float step = 1.5f * k.b + k.g;
    k.r = std::clamp(0.035f * m, 22.0f, 56.0f);
    k.c = std::clamp(0.07f * m, 52.0f, 86.0f);
    k.v = std::max(0.03f * m, 12.0f);
    k.z = std::clamp(0.225f * m, 150.0f, 270.0f);
    k.h0 = std::clamp(0.072f * m, 48.0f, 96.0f);
    k.xc = W - k.r - k.c - k.v - step - 0.0066f * m;
    // The lower button ends v above the larger of the two limits. For 1920 by 1080, b is capped at
    // 96, step is 155.52, H - z is 837 against 466.56, and yc becomes 649.08.
    k.yc = std::max(H - k.z, 0.36f * m + k.h0) - k.v - step;
    return k;
}

std::pair<uint8_t, uint8_t> cockpit_touch_buttons(uint32_t width, uint32_t height, std::span<const glm::vec2> touches) {
    if (touches.empty()) return {0, 0};
    const CockpitCluster k = cockpit_cluster(width, height);
    const float W = static_cast<float>(std::max<uint32_t>(width, 1));
    const float H = static_cast<float>(std::max<uint32_t>(height, 1));
    const float b = k.b;
    const float g = k.g;
    // Both ends count as inside, and a NaN coordinate fails every test.
    const auto in = [](float v, float lo, float hi) { return lo <= v && v <= hi; };
    uint8_t rcs = 0;
    uint8_t roll = 0;
    // The two axes are independent, so two fingers can hold one button of each. Where two points
    // press opposite buttons of one axis, the later point in the span wins.
    for (const glm::vec2& t : touches) {
        const float px = (t.x * 0.5f + 0.5f) * W;
        const float py = (0.5f - t.y * 0.5f) * H;
        const bool column = in(px, k.xc - b / 2.0f, k.xc + b / 2.0f);
        const bool row = in(py, k.yc - b / 2.0f, k.yc + b / 2.0f);
        // Button centres lie b + g from the cluster centre. A point in the middle square or in a
        // gap matches no branch.
        if (column && in(py, k.yc - 1.5f * b - g, k.yc - 0.5f * b - g)) rcs = 1;
        else if (column && in(py, k.yc + 0.5f * b + g, k.yc + 1.5f * b + g)) rcs = 255;
        else if (row && in(px, k.xc - 1.5f * b - g, k.xc - 0.5f * b - g)) roll = 255;
        else if (row && in(px, k.xc + 0.5f * b + g, k.xc + 1.5f * b + g)) roll = 1;
    }
    return {rcs, roll};
}

}  // namespace vesk::menu

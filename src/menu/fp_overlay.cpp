/*
 * Draws the whole first-person screen on each call and keeps no state between calls: small helpers
 * clamp the health and place the stick's knob, and draw_fp_overlay turns the results into
 * rectangles, text and registered buttons. Sizes scale with the shorter window side m, with pixel
 * floors for small windows, and the eye button's side b also feeds the stick's resting place, the
 * fire button and the exit button. The canvas has to go through begin before its size is read and
 * anything is drawn.
 */
#include "menu/fp_overlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "menu/font.h"
#include "menu/shapes.h"

namespace vesk::menu {

namespace {

constexpr Rgba PANEL{0.04f, 0.12f, 0.18f, 0.72f};

// The four bars lie inside the rectangle, so a frame never widens the box it surrounds.
void frame(UiCanvas& c, float x, float y, float w, float h, float e, const Rgba& color) {
    c.rect(x, y, x + w, y + e, color);
    c.rect(x, y + h - e, x + w, y + h, color);
    c.rect(x, y, x + e, y + h, color);
    c.rect(x + w - e, y, x + w, y + h, color);
}

// NaN counts as 0, so such a health value gives an empty red bar instead of reaching the
// coordinates.
float fraction(float v) { return std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v)); }

}  // namespace

glm::vec2 stick_knob(glm::vec2 start, glm::vec2 now, float radius) {
    const glm::vec2 d = now - start;
    const float len = glm::length(d);
    // The second test keeps a zero length out of the division when the radius is negative. With
    // start (0, 0), now (30, 40) and radius 25 the length is 50, so the knob lands at (15, 20).
    if (len <= radius || len <= 0.0f) return now;
    return start + d * (radius / len);
}

Rgba health_colour(float health) {
    const float v = fraction(health);
    // Both limits are exclusive: exactly 0.5 is already yellow and exactly 0.25 already red.
    if (v > 0.5f) return {0.4f, 1.0f, 0.55f, 0.95f};
    if (v > 0.25f) return {1.0f, 0.85f, 0.3f, 0.95f};
    return {1.0f, 0.3f, 0.25f, 0.95f};
}

void draw_fp_overlay(UiCanvas& c, uint32_t width, uint32_t height, float health, bool touch_layout,
                     const std::optional<StickDrag>& drag) {
    c.begin(width, height);
    const float W = c.width;
    const float H = c.height;
    const float m = std::min(W, H);
    const float e = 0.012f * m;
    const float s = c.ui_scale;

    // Crosshair.
    const float cx = W / 2.0f;
    const float cy = H / 2.0f;
    const float dot = std::max(0.006f * m, 3.0f);
    c.rect(cx - dot / 2.0f, cy - dot / 2.0f, cx + dot / 2.0f, cy + dot / 2.0f, {1.0f, 1.0f, 1.0f, 0.9f});
    const float t = std::max(0.6f * dot, 2.0f);
    const float L = 2.2f * dot;
    const float g = 1.6f * dot;
    const Rgba arm{1.0f, 1.0f, 1.0f, 0.45f};
    c.rect(cx - g - L, cy - t / 2.0f, cx - g, cy + t / 2.0f, arm);
    c.rect(cx + g, cy - t / 2.0f, cx + g + L, cy + t / 2.0f, arm);
    c.rect(cx - t / 2.0f, cy - g - L, cx + t / 2.0f, cy - g, arm);
    c.rect(cx - t / 2.0f, cy + g, cx + t / 2.0f, cy + g + L, arm);

    // Health bar.
    const float v = fraction(health);
    const float B = 0.22f * m;
    const float bh = std::max(0.016f * m, 4.0f);
    const float xb = (W - B) / 2.0f;
    const float yb = H - e - bh;
    c.rect(xb - 2.0f, yb - 2.0f, xb + B + 2.0f, yb + bh + 2.0f, PANEL);
    c.rect(xb, yb, xb + B * v, yb + bh, health_colour(v));

    // Eye button.
    const float b = std::max(0.06f * m * std::min(s, 1.2f), 38.0f * s);
    const Rgba green{0.4f, 1.0f, 0.55f, 1.0f};
    c.rect(e, H - e - b, e + b, H - e, PANEL);
    frame(c, e, H - e - b, b, b, std::max(0.05f * b, 2.0f), green);
    draw_eye(c, e, H - e - b, b, green);
    c.add_button(e, H - e - b, e + b, H - e, UiButton::FirstPersonToggle);
    c.highlight(e, H - e - b, e + b, H - e, UiButton::FirstPersonToggle);
    // The eye is the only button registered outside the touch layout.
    if (!touch_layout) return;

    // Movement stick.
    const float r = 0.11f * m;
    // During a drag the ring is centred where the finger went down; otherwise it rests above the
    // eye button.
    const glm::vec2 P = drag ? drag->start : glm::vec2(e + 1.5f * r, H - e - b - 1.7f * r);
    const glm::vec2 K = drag ? stick_knob(drag->start, drag->now, r) : P;
    const float d = std::max(0.006f * m, 2.0f);
    for (int i = 0; i < 24; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 24.0f;
        const float x = P.x + r * std::cos(a);
        const float y = P.y + r * std::sin(a);
        c.rect(x - d, y - d, x + d, y + d, {0.85f, 0.97f, 1.0f, 0.35f});
    }
    const float kh = 0.21f * r;
    c.rect(K.x - kh, K.y - kh, K.x + kh, K.y + kh, {0.85f, 0.97f, 1.0f, 0.55f});

    // Fire button.
    const float f = std::max(0.16f * m, 1.4f * b);
    const float xf = W - e - f;
    const float yf = H - e - f;
    const Rgba red{1.0f, 0.4f, 0.3f, 0.95f};
    c.rect(xf, yf, xf + f, yf + f, {0.18f, 0.05f, 0.05f, 0.72f});
    frame(c, xf, yf, f, f, std::max(0.04f * f, 2.0f), red);
    // Five letters span 6·5 − 1 = 29 dots, so the word fills 80% of the button; another word needs
    // another count.
    const float q = 0.8f * f / 29.0f;
    draw_text(c, "ОГОНЬ", xf + (f - 29.0f * q) / 2.0f, yf + f / 2.0f - 3.5f * q, q, red);
    c.add_button(xf, yf, xf + f, yf + f, UiButton::FpFire);
    c.highlight(xf, yf, xf + f, yf + f, UiButton::FpFire);

    // Exit button: drawn inset, registered out to the corner.
    const float xe = W - e - b;
    c.rect(xe, e, W - e, e + b, {0.05f, 0.04f, 0.07f, 0.6f});
    draw_cross(c, xe, e, b, b, {1.0f, 1.0f, 1.0f, 0.9f});
    // With m = 1000 and ui_scale 1, e is 12 and b is 60: the drawn square is 60 wide, the
    // registered one 96.
    c.add_button(W - e - 1.4f * b, 0.0f, W, e + 1.4f * b, UiButton::FpExit);
    c.highlight(xe, e, W - e, e + b, UiButton::FpExit);
}

}  // namespace vesk::menu

/*
 * Builds two families of small pictures on a UiCanvas out of filled rectangles alone. Every
 * picture goes through a Pen, which turns coordinates given as fractions of a square into pixels,
 * so one set of numbers serves every size. draw_icon mixes the caller's tint with the fixed
 * colours below, while draw_mini_icon uses fixed colours only. Nothing is kept between calls.
 * Later rectangles lie over earlier ones, so the order inside a case is part of the picture:
 * hollows and details have to follow the body they sit on.
 */
#include "menu/icons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::menu {

namespace {

constexpr Rgba LIGHT{0.88f, 0.98f, 1.0f, 1.0f};
constexpr Rgba DARK{0.015f, 0.035f, 0.06f, 1.0f};
constexpr Rgba AMBER{1.0f, 0.82f, 0.32f, 1.0f};
constexpr Rgba ICONS_BLUE{0.4f, 0.78f, 1.0f, 1.0f};
constexpr Rgba AIR{0.66f, 0.86f, 1.0f, 1.0f};
constexpr Rgba ICONS_PALE{0.86f, 0.94f, 1.0f, 1.0f};

// Draws in the icon's square: fractions of the side, and dots of a pixel side.
struct Pen {
    // Held by reference, so a Pen must not outlive the canvas; both drawing functions make one on
    // the stack for a single call.
    UiCanvas& c;
    float x, y, s;

    // The arguments are two corners, not a corner and a size: left, top, right, bottom, with y
    // growing downwards. With x = 100 and s = 40, a left edge of 0.25 lands on pixel 110.
    void r(float a, float b, float cc, float d, const Rgba& col) { c.rect(x + a * s, y + b * s, x + cc * s, y + d * s, col); }
    // Here the units are mixed: u and v are fractions and give the centre of the dot, while q is
    // its side in pixels. That lets callers put a pixel floor under q so that a dot stays visible
    // in a tiny icon.
    void dot(float u, float v, float q, const Rgba& col) {
        const float px = x + u * s;
        const float py = y + v * s;
        c.rect(px - q / 2.0f, py - q / 2.0f, px + q / 2.0f, py + q / 2.0f, col);
    }
    // Spaces n dots evenly about the middle of the square, the first one straight to the right.
    // The radius is a fraction and q is in pixels. Since k stops at n - 1, the angle never reaches
    // a full turn and the first dot is not drawn twice.
    void circle(int n, float radius, float q, const Rgba& col) {
        for (int k = 0; k < n; ++k) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
            dot(0.5f + radius * std::cos(a), 0.5f + radius * std::sin(a), q, col);
        }
    }
};

// Opaque unless a fourth value is given; the highlight of the fluid symbol is the one place that
// gives it.
Rgba rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

}  // namespace

// The side s has to be above zero, because the stroke width is divided by it. Kinds 0 to 9 have
// their own case and any other value gets the default picture, so an unexpected kind still shows
// something.
void draw_icon(UiCanvas& c, uint8_t kind, float x, float y, float s, const Rgba& t) {
    Pen p{c, x, y, s};
    // Stroke width in pixels: 7.5% of the side, but at least 1.2. The floor takes over below a
    // side of 16; at 40 the stroke is 3 pixels, at 10 it stays 1.2 instead of 0.75.
    const float w = std::max(0.075f * s, 1.2f);
    // The same stroke as a fraction of the side, for use with p.r. It is 0.075 from a side of 16
    // up and grows below that, for example to 0.12 at 10, so thin parts take a larger share of
    // small icons.
    const float ws = w / s;
    switch (kind) {
        case 0:
            p.r(0.08f, 0.76f, 0.92f, 0.88f, t);
            p.r(0.18f, 0.60f, 0.82f, 0.77f, t);
            p.r(0.29f, 0.45f, 0.71f, 0.61f, LIGHT);
            p.r(0.43f, 0.34f, 0.57f, 0.46f, t);
            // Mast and arm give one edge as a fixed fraction and add ws for the other, which keeps
            // their thickness at the stroke width.
            p.r(0.48f, 0.12f, 0.48f + ws, 0.36f, LIGHT);
            p.r(0.50f, 0.08f, 0.74f, 0.08f + ws, LIGHT);
            p.r(0.66f, 0.15f, 0.66f + ws, 0.15f + ws, t);
            p.r(0.74f, 0.23f, 0.74f + ws, 0.23f + ws, t);
            p.r(0.43f, 0.68f, 0.57f, 0.88f, DARK);
            break;
        case 1:
            p.r(0.18f, 0.78f, 0.82f, 0.90f, t);
            p.r(0.25f, 0.16f, 0.37f, 0.79f, LIGHT);
            p.r(0.63f, 0.16f, 0.75f, 0.79f, LIGHT);
            p.r(0.20f, 0.12f, 0.80f, 0.22f, t);
            // The dark shaft has to come after the frame and before the amber pieces, which are
            // stacked inside it and overlap by 0.01 so that no gap opens between them.
            p.r(0.39f, 0.25f, 0.61f, 0.71f, DARK);
            p.r(0.49f, 0.27f, 0.63f, 0.40f, AMBER);
            p.r(0.43f, 0.39f, 0.57f, 0.51f, AMBER);
            p.r(0.38f, 0.50f, 0.52f, 0.62f, AMBER);
            p.r(0.43f, 0.61f, 0.53f, 0.71f, AMBER);
            break;
        case 2: {
            p.r(0.08f, 0.82f, 0.92f, 0.92f, t);
            p.r(0.17f, 0.68f, 0.83f, 0.77f, t);
            // Each entry holds a left position, a right position and a height. From one entry to
            // the next the pair moves 0.055 inwards and 0.12 down, from 0.48 apart to 0.04 apart,
            // which draws a V of small squares.
            const float dots[5][3] = {{0.22f, 0.70f, 0.14f}, {0.275f, 0.645f, 0.26f}, {0.33f, 0.59f, 0.38f},
                                      {0.385f, 0.535f, 0.50f}, {0.44f, 0.48f, 0.62f}};
            for (const auto& d : dots) {
                p.r(d[0], d[2], d[0] + ws, d[2] + ws, LIGHT);
                p.r(d[1], d[2], d[1] + ws, d[2] + ws, LIGHT);
            }
            p.r(0.18f, 0.12f, 0.82f, 0.22f, LIGHT);
            // Follows the dots, so the column covers parts of the lower pairs, where the two arms
            // of the V meet.
            p.r(0.46f, 0.22f, 0.55f, 0.64f, t);
            p.r(0.42f, 0.58f, 0.59f, 0.68f, t);
            p.r(0.47f, 0.68f, 0.54f, 0.82f, AMBER);
            break;
        }
        case 3:
            // Neighbouring centres are about 0.14 of the side apart at this radius, the same as
            // the dot size, so the twelve dots join into a ring. The eight outer dots on the next
            // line are about 0.31 apart and remain separate.
            p.circle(12, 0.27f, std::max(0.14f * s, 2.0f), t);
            p.circle(8, 0.40f, 1.3f * w, LIGHT);
            p.r(0.37f, 0.37f, 0.63f, 0.63f, DARK);
            break;
        case 4:
            p.r(0.07f, 0.40f, 0.93f, 0.90f, t);
            p.r(0.12f, 0.30f, 0.37f, 0.42f, t);
            p.r(0.37f, 0.22f, 0.62f, 0.42f, t);
            p.r(0.70f, 0.08f, 0.84f, 0.42f, LIGHT);
            // Cuts a dark opening into the tinted body; the light pieces after it form a figure
            // inside that opening and would be hidden if they came first.
            p.r(0.30f, 0.48f, 0.70f, 0.90f, DARK);
            p.r(0.43f, 0.52f, 0.57f, 0.64f, LIGHT);
            p.r(0.39f, 0.65f, 0.61f, 0.80f, LIGHT);
            p.r(0.32f, 0.68f, 0.40f, 0.75f, LIGHT);
            p.r(0.60f, 0.68f, 0.68f, 0.75f, LIGHT);
            p.r(0.41f, 0.80f, 0.48f, 0.90f, LIGHT);
            p.r(0.53f, 0.80f, 0.60f, 0.90f, LIGHT);
            break;
        case 5: {
            p.r(0.08f, 0.34f, 0.92f, 0.90f, t);
            p.r(0.17f, 0.24f, 0.83f, 0.35f, LIGHT);
            p.r(0.14f, 0.45f, 0.86f, 0.84f, DARK);
            // For each of the three boxes: its left edge and the left edge of its upright bar.
            // Boxes are 0.20 wide and start 0.235 apart, leaving 0.035 between them. The bars use
            // 0.55 of the stroke so that they stay finer than the outlines.
            const float boxes[3][2] = {{0.17f, 0.256f}, {0.405f, 0.491f}, {0.64f, 0.726f}};
            for (const auto& b : boxes) {
                p.r(b[0], 0.53f, b[0] + 0.20f, 0.76f, LIGHT);
                p.r(b[1], 0.53f, b[1] + 0.55f * ws, 0.76f, t);
                p.r(b[0], 0.63f, b[0] + 0.20f, 0.63f + 0.55f * ws, t);
            }
            break;
        }
        case 6: {
            // Twenty dots one stroke wide sit about 0.113 apart, so at ordinary sizes this ring
            // reads as dotted.
            p.circle(20, 0.36f, w, t);
            const float dl = std::max(0.105f * s, 2.0f);
            p.dot(0.12f, 0.12f, dl, AMBER);
            p.dot(0.88f, 0.12f, dl, AMBER);
            p.dot(0.12f, 0.88f, dl, AMBER);
            p.dot(0.88f, 0.88f, dl, AMBER);
            p.r(0.34f, 0.30f, 0.44f, 0.70f, LIGHT);
            p.r(0.56f, 0.30f, 0.66f, 0.70f, LIGHT);
            // The crossbar reaches 0.02 into each upright, so rounding to pixels cannot split the
            // letter shape.
            p.r(0.42f, 0.45f, 0.58f, 0.55f, LIGHT);
            break;
        }
        case 7:
            p.r(0.11f, 0.30f, 0.39f, 0.84f, t);
            p.r(0.15f, 0.21f, 0.35f, 0.31f, LIGHT);
            p.r(0.55f, 0.39f, 0.83f, 0.84f, t);
            p.r(0.59f, 0.30f, 0.79f, 0.40f, LIGHT);
            p.r(0.08f, 0.82f, 0.90f, 0.92f, LIGHT);
            p.r(0.37f, 0.58f, 0.57f, 0.66f, LIGHT);
            p.r(0.43f, 0.13f, 0.57f, 0.26f, ICONS_BLUE);
            p.r(0.46f, 0.08f, 0.54f, 0.16f, ICONS_BLUE);
            p.r(0.46f, 0.25f, 0.54f, 0.32f, ICONS_BLUE);
            break;
        case 8:
            p.r(0.08f, 0.80f, 0.92f, 0.91f, t);
            // Three slabs of falling height, 0.46, 0.32 and 0.18, stand in for a cone, as there
            // are only rectangles to draw with.
            p.r(0.06f, 0.26f, 0.16f, 0.72f, LIGHT);
            p.r(0.16f, 0.33f, 0.26f, 0.65f, LIGHT);
            p.r(0.26f, 0.40f, 0.36f, 0.58f, LIGHT);
            p.r(0.36f, 0.34f, 0.64f, 0.78f, t);
            p.r(0.42f, 0.44f, 0.58f, 0.68f, DARK);
            p.r(0.66f, 0.30f, 0.90f, 0.80f, LIGHT);
            p.r(0.70f, 0.22f, 0.86f, 0.31f, t);
            p.r(0.00f, 0.44f, 0.06f, 0.44f + ws, AIR);
            p.r(0.00f, 0.54f, 0.06f, 0.54f + ws, AIR);
            break;
        case 9:
            p.r(0.08f, 0.80f, 0.92f, 0.91f, t);
            p.r(0.46f, 0.06f, 0.56f, 0.16f, ICONS_BLUE);
            p.r(0.43f, 0.13f, 0.59f, 0.21f, ICONS_BLUE);
            p.r(0.16f, 0.34f, 0.84f, 0.80f, t);
            p.r(0.21f, 0.40f, 0.30f, 0.74f, LIGHT);
            p.r(0.37f, 0.40f, 0.46f, 0.74f, LIGHT);
            p.r(0.53f, 0.40f, 0.62f, 0.74f, LIGHT);
            p.r(0.69f, 0.40f, 0.78f, 0.74f, LIGHT);
            p.r(0.24f, 0.24f, 0.32f, 0.32f, LIGHT);
            p.r(0.68f, 0.24f, 0.76f, 0.32f, ICONS_PALE);
            break;
        // Takes kind 10 and everything above it.
        default:
            p.r(0.08f, 0.80f, 0.92f, 0.91f, t);
            p.r(0.14f, 0.42f, 0.86f, 0.72f, t);
            p.r(0.20f, 0.49f, 0.80f, 0.65f, DARK);
            p.r(0.26f, 0.51f, 0.34f, 0.63f, AMBER);
            p.r(0.45f, 0.51f, 0.53f, 0.63f, AMBER);
            p.r(0.64f, 0.51f, 0.72f, 0.63f, AMBER);
            p.r(0.08f, 0.38f, 0.16f, 0.76f, LIGHT);
            p.r(0.84f, 0.38f, 0.92f, 0.76f, LIGHT);
            p.r(0.30f, 0.22f, 0.30f + ws, 0.42f, LIGHT);
            p.r(0.66f, 0.22f, 0.66f + ws, 0.42f, LIGHT);
            p.r(0.24f, 0.14f, 0.31f, 0.21f, AMBER);
            p.r(0.38f, 0.14f, 0.45f, 0.21f, AMBER);
            p.r(0.52f, 0.14f, 0.59f, 0.21f, AMBER);
            p.r(0.66f, 0.14f, 0.73f, 0.21f, AMBER);
            break;
    }
}

// Unlike draw_icon this has no pixel floor: all parts shrink with s, and a strip 0.05 high is one
// pixel at a side of 20.
void draw_mini_icon(UiCanvas& c, float x, float y, float s, uint8_t kind) {
    Pen p{c, x, y, s};
    switch (kind) {
        case MINI_REGOLITH:
            p.r(0.40f, 0.18f, 0.60f, 0.32f, rgb(0.9f, 0.63f, 0.35f));
            p.r(0.28f, 0.32f, 0.72f, 0.46f, rgb(0.9f, 0.63f, 0.35f));
            p.r(0.16f, 0.46f, 0.84f, 0.60f, rgb(0.74f, 0.48f, 0.26f));
            p.r(0.46f, 0.12f, 0.54f, 0.18f, rgb(0.74f, 0.48f, 0.26f));
            p.r(0.10f, 0.62f, 0.90f, 0.72f, rgb(0.62f, 0.66f, 0.74f));
            p.r(0.10f, 0.62f, 0.18f, 0.82f, rgb(0.62f, 0.66f, 0.74f));
            p.r(0.82f, 0.62f, 0.90f, 0.82f, rgb(0.62f, 0.66f, 0.74f));
            break;
        case MINI_METAL:
            p.r(0.06f, 0.54f, 0.94f, 0.84f, rgb(0.72f, 0.78f, 0.88f));
            p.r(0.06f, 0.79f, 0.94f, 0.85f, rgb(0.45f, 0.5f, 0.62f));
            p.r(0.20f, 0.22f, 0.80f, 0.48f, rgb(0.92f, 0.96f, 1.0f));
            p.r(0.20f, 0.44f, 0.80f, 0.49f, rgb(0.45f, 0.5f, 0.62f));
            break;
        case MINI_ENERGY:
            p.r(0.40f, 0.06f, 0.60f, 0.14f, rgb(0.65f, 0.95f, 0.7f));
            p.r(0.20f, 0.14f, 0.80f, 0.86f, rgb(0.65f, 0.95f, 0.7f));
            // Inset by 0.06 on all four sides, which leaves the lighter rectangle beneath showing
            // as an even frame.
            p.r(0.26f, 0.20f, 0.74f, 0.80f, rgb(0.3f, 0.45f, 0.35f));
            p.r(0.50f, 0.24f, 0.60f, 0.46f, rgb(1.0f, 0.92f, 0.3f));
            p.r(0.36f, 0.44f, 0.64f, 0.53f, rgb(1.0f, 0.92f, 0.3f));
            p.r(0.40f, 0.52f, 0.50f, 0.76f, rgb(1.0f, 0.92f, 0.3f));
            break;
        case MINI_BUILDING:
            p.r(0.28f, 0.34f, 0.72f, 0.84f, rgb(0.55f, 0.78f, 0.95f));
            p.r(0.20f, 0.24f, 0.80f, 0.36f, rgb(0.75f, 0.9f, 1.0f));
            p.r(0.40f, 0.50f, 0.60f, 0.84f, rgb(0.1f, 0.16f, 0.24f));
            break;
        case MINI_DEPOSIT:
            p.r(0.44f, 0.12f, 0.56f, 0.30f, rgb(0.8f, 0.7f, 1.0f));
            p.r(0.36f, 0.30f, 0.64f, 0.50f, rgb(0.8f, 0.7f, 1.0f));
            p.r(0.28f, 0.50f, 0.72f, 0.66f, rgb(0.8f, 0.7f, 1.0f));
            p.r(0.36f, 0.66f, 0.64f, 0.82f, rgb(0.8f, 0.7f, 1.0f));
            break;
        case MINI_FLUID:
            p.r(0.44f, 0.10f, 0.56f, 0.28f, rgb(0.55f, 0.82f, 1.0f));
            p.r(0.36f, 0.28f, 0.64f, 0.50f, rgb(0.55f, 0.82f, 1.0f));
            p.r(0.28f, 0.50f, 0.72f, 0.78f, rgb(0.55f, 0.82f, 1.0f));
            // Drawn last with an alpha of 0.7, so the blue of the drop shows through the
            // highlight.
            p.r(0.34f, 0.56f, 0.44f, 0.66f, rgb(1.0f, 1.0f, 1.0f, 0.7f));
            break;
        // MINI_UNIT has no case of its own and arrives here together with every value above 6.
        default:
            p.r(0.32f, 0.10f, 0.68f, 0.32f, rgb(0.6f, 0.84f, 0.98f));
            p.r(0.38f, 0.17f, 0.62f, 0.25f, rgb(1.0f, 0.9f, 0.35f));
            p.r(0.22f, 0.36f, 0.78f, 0.66f, rgb(0.6f, 0.84f, 0.98f));
            p.r(0.10f, 0.40f, 0.20f, 0.58f, rgb(0.32f, 0.52f, 0.68f));
            p.r(0.80f, 0.40f, 0.90f, 0.58f, rgb(0.32f, 0.52f, 0.68f));
            p.r(0.28f, 0.70f, 0.44f, 0.92f, rgb(0.32f, 0.52f, 0.68f));
            p.r(0.56f, 0.70f, 0.72f, 0.92f, rgb(0.32f, 0.52f, 0.68f));
            break;
    }
}

}  // namespace vesk::menu

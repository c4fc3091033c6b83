#pragma once
// Icons and instruments made of the canvas's solid rectangles: corner brackets, a cross, an
// eye, a rotated attitude bar, a segmented gauge and a stepped arrow; and the cockpit's touch
// reader, which mirrors where the cockpit draws its four hold buttons.

#include <cstdint>
#include <span>
#include <utility>

#include <glm/vec2.hpp>

#include "menu/ui_canvas.h"

namespace vesk::menu {

// An L in each corner of (x, y, w, h): 8 rectangles, while texts are recorded also registered as
// boxes no text may stand on (a frame's part).
void draw_corner_marks(UiCanvas& c, float x, float y, float w, float h, float arm, float thickness, const Rgba& color);
// An X of 14 squares of side 0.09·h centred in the box.
void draw_cross(UiCanvas& c, float x, float y, float w, float h, const Rgba& color);
// Two arcs of 9 dots and a pupil: 19 rectangles.
void draw_eye(UiCanvas& c, float x, float y, float s, const Rgba& color);
// A bar of 11 dots turned by `angle` (counter-clockwise on screen) over a fixed reference: 15.
void draw_attitude_bar(UiCanvas& c, float cx, float cy, float half_length, float angle, const Rgba& color);
// A bar filled to the fraction (clamped, NaN empty) with four ticks: always 9 rectangles.
void draw_segment_gauge(UiCanvas& c, float x, float y, float w, float h, float fraction, const Rgba& color);
// Five bars narrowing to a tip `size` from the anchor; 0 up, 1 down, 2 left, any other right.
void draw_arrow_mark(UiCanvas& c, float x, float y, float size, uint8_t direction, const Rgba& color);

// The held cockpit buttons under the touch points (NDC, y up): rcs 1 up, 255 down; roll 255
// left, 1 right; 0 where no point lies on one.
std::pair<uint8_t, uint8_t> cockpit_touch_buttons(uint32_t width, uint32_t height, std::span<const glm::vec2> touches);

// Where the cockpit's hold buttons sit: side b, gap g and the cluster centre.
struct CockpitCluster {
    float b = 0.0f;
    float g = 0.0f;
    float r = 0.0f;
    float c = 0.0f;
    float v = 0.0f;
    float z = 0.0f;
    float h0 = 0.0f;
    float xc = 0.0f;
    float yc = 0.0f;
};
CockpitCluster cockpit_cluster(uint32_t width, uint32_t height);

}  // namespace vesk::menu

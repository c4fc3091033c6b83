#pragma once
// The first-person overlay: crosshair, the avatar's health bar and the eye button that leaves
// first person; in the touch layout also the movement stick, the fire button and the exit
// button, whose registered rectangle reaches the window's corner.

#include <cstdint>
#include <optional>
#include <utility>

#include <glm/vec2.hpp>

#include "menu/ui_canvas.h"

namespace vesk::menu {

// A touch stick drag in pixels: where it started and where the finger is.
struct StickDrag {
    glm::vec2 start{0.0f};
    glm::vec2 now{0.0f};
};

// The knob of a stick: the finger's point, pulled back onto the circle of `radius` around the
// start when it lies farther.
glm::vec2 stick_knob(glm::vec2 start, glm::vec2 now, float radius);
// The fill colour of the health bar for a health fraction.
Rgba health_colour(float health);

// Empties the canvas and draws; health is a fraction (clamped to 0..1 here).
void draw_fp_overlay(UiCanvas& c, uint32_t width, uint32_t height, float health, bool touch_layout,
                     const std::optional<StickDrag>& drag);

}  // namespace vesk::menu

#pragma once
// The status box: one line in a framed box near the bottom of the window, green for good
// news and red for failures. The frame chooses what to show and for how long.

#include <cstdint>
#include <string_view>

#include "menu/ui_canvas.h"

namespace vesk::menu {

struct ToastBox {
    float p = 0.0f;  // glyph pixel of the box's metrics
    float tp = 0.0f; // glyph pixel of the text: p, or smaller for a line wider than the screen
    float d = 0.0f;  // inset
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// Where the box of a text of `chars` characters sits; above the build catalogue while it is open
// (its top from menu::catalogue_layout, as the HUD draws it).
// A text too long for the screen is drawn smaller, so the box stays an inset from each edge.
ToastBox toast_box(float W, float H, size_t chars, float ui_scale, bool catalogue_open);
// Sizes the canvas without emptying it and appends the box, its border and the text.
void draw_toast(UiCanvas& c, uint32_t width, uint32_t height, std::string_view text, bool ok);

}  // namespace vesk::menu

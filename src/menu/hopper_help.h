#pragma once
// The hopper's flight help: a scrollable panel over the cockpit (level flight, a takeoff to
// landing recipe, the controls of the input style, the camera tabs and the console) with two
// close buttons, both HopperHelp. The caller keeps the scroll offset and clamps it with the
// limit this returns.

#include <cstdint>

#include "menu/ui_canvas.h"

namespace vesk::menu {

struct HopperHelpLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f;
    float pw = 0.0f, ph = 0.0f, x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    float bt = 0.0f;  // frame thickness
    float d = 0.0f;   // inset
    float ix = 0.0f, iw = 0.0f;
    float k = 0.0f;   // key box side
    float p = 0.0f;   // body pixel
    float L = 0.0f;   // line step
    float t = 0.0f;   // title pixel
    float s = 0.0f;   // section pixel
    float hh = 0.0f;  // header height
    float c = 0.0f;   // top close button side
    float bw = 0.0f, bh = 0.0f;  // bottom close button
    float T = 0.0f, B = 0.0f, V = 0.0f;  // scroll window
};
HopperHelpLayout hopper_help_layout(uint32_t width, uint32_t height);

// Appends the panel on top of the cockpit (size set, lists kept); returns the largest useful
// scroll offset, 0 when everything fits.
float draw_hopper_help(UiCanvas& c, uint32_t width, uint32_t height, bool touch_layout, float scroll);

}  // namespace vesk::menu

/*
 * Turns canvas rectangles from clip space, where y points up, into pixels measured from the top
 * left, so layout tests can compare them with panel sizes.
 */
#pragma once
// The canvas's rectangles back in pixels, for the HUD's layout tests.

#include <vector>

#include "menu/ui_canvas.h"

namespace vesk::hud::test {

struct PixelRect {
    float x0, y0, x1, y1;
    Rgba colour;
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};

inline PixelRect pixels(const UiCanvas& c, const RectInstance& r) {
    return {(r.rect[0] + 1.0f) / 2.0f * c.width, (1.0f - r.rect[3]) / 2.0f * c.height, (r.rect[2] + 1.0f) / 2.0f * c.width,
            (1.0f - r.rect[1]) / 2.0f * c.height, r.color};
}

// A nonzero from skips rectangles drawn earlier; starting past the end gives an empty list.
inline std::vector<PixelRect> pixel_rects(const UiCanvas& c, size_t from = 0) {
    std::vector<PixelRect> out;
    for (size_t i = from; i < c.rects.size(); ++i) out.push_back(pixels(c, c.rects[i]));
    return out;
}

}  // namespace vesk::hud::test

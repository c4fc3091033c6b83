/*
 * Paints buttons on the canvas and registers their rectangles for input. `draw_standard_button`
 * runs the whole chain: the box, then the fitted label, then `register_button`, whose highlight
 * therefore lies over both.
 */
#include "menu/button.h"

#include <algorithm>

#include "menu/font.h"
#include "menu/shapes.h"

namespace vesk::menu {

// The floor of 2 holds up to a height of 40; at 100 the border is 5 and the frame 8.5.
float button_border(float h) { return std::max(0.05f * h, 2.0f); }

float button_frame(float h) { return 1.7f * button_border(h); }

void draw_button(UiCanvas& c, float x, float y, float w, float h, const Rgba& color, float alpha) {
    c.box(x, y, w, h, {0.02f, 0.06f, 0.1f, 0.5f});
    const float t = button_border(h);
    const Rgba border{color[0], color[1], color[2], color[3] * alpha};
    c.rect(x, y, x + w, y + t, border);
    c.rect(x, y + h - t, x + w, y + h, border);
    c.rect(x, y, x + t, y + h, border);
    c.rect(x + w - t, y, x + w, y + h, border);
    // The corner marks take the full colour; `alpha` dims just the four bars.
    draw_corner_marks(c, x, y, w, h, 0.3f * h, button_frame(h), color);
    c.text_frame(x, y, x + w, y + h, t);
}

void register_button(UiCanvas& c, float x, float y, float w, float h, UiButton id, std::array<float, 3> highlight) {
    c.add_button(x, y, x + w, y + h, id);
    c.highlight(x, y, x + w, y + h, id, highlight);
}

void draw_standard_button(UiCanvas& c, const StandardButton& b) {
    draw_button(c, b.x, b.y, b.w, b.h, b.box, b.alpha);
    if (!b.label.empty()) {
        // A label wider than the room inside the border shrinks to fit it.
        const float p = fit_label_pixel(char_count(b.label), b.p, b.w - 2.0f * button_border(b.h));
        const float lx = b.x + b.w / 2.0f - text_width(b.label, p) / 2.0f;
        // A glyph is 7 dots high, so 3.5·p is half the text's height.
        const float ly = b.y + b.h / 2.0f - 3.5f * p;
        draw_shadowed_text(c, b.label, lx, ly, p, b.text, b.shadow);
    }
    register_button(c, b.x, b.y, b.w, b.h, b.id, b.highlight);
}

}  // namespace vesk::menu

/*
 * Places and paints a one-line message box. toast_box derives the whole geometry from the window
 * size and the character count, and draw_toast paints it in layers: fill, four border strips, then
 * text. The message goes over whatever the canvas already holds.
 */
#include "menu/status_box.h"

#include <algorithm>

#include "menu/catalogue_rows.h"
#include "menu/font.h"

namespace vesk::menu {

ToastBox toast_box(float W, float H, size_t chars, float ui_scale, bool catalogue_open) {
    ToastBox b;
    // Seven glyph rows make one thirtieth of the height: for H = 1080, p is about 5.14, d 20.6 and
    // h 60.7.
    b.p = std::max(H / 30.0f / 7.0f, 2.0f);
    b.d = 4.0f * b.p;
    b.h = 1.2f * b.d + 7.0f * b.p;
    b.y = 0.82f * H;
    if (catalogue_open) {
        const CatalogueLayout catalogue = catalogue_layout(W, H, ui_scale);
        // The smaller y wins, so an open catalogue can only raise the box.
        b.y = std::min(catalogue.top - b.h - 0.5f * catalogue.margin, 0.82f * H);
    }
    b.tp = fit_pixel(chars, b.p, std::max(W - 4.0f * b.d, 1.0f));
    b.w = 2.0f * b.d + text_width(chars, b.tp);
    b.x = (W - b.w) / 2.0f;
    return b;
}

void draw_toast(UiCanvas& c, uint32_t width, uint32_t height, std::string_view text, bool ok) {
    c.set_size(width, height);
    const float W = c.width;
    const float H = c.height;
    const ToastBox b = toast_box(W, H, char_count(text), c.ui_scale, c.catalogue_open);
    const Rgba fill = ok ? Rgba{0.04f, 0.16f, 0.07f, 0.82f} : Rgba{0.2f, 0.04f, 0.04f, 0.88f};
    const Rgba border = ok ? Rgba{0.3f, 1.0f, 0.45f, 1.0f} : Rgba{1.0f, 0.35f, 0.3f, 1.0f};
    const Rgba ink = ok ? Rgba{0.7f, 1.0f, 0.78f, 1.0f} : Rgba{1.0f, 0.72f, 0.66f, 1.0f};
    const float t = std::max(0.003f * H, 1.0f);
    c.box(b.x, b.y, b.w, b.h, fill);
    c.rect(b.x, b.y, b.x + b.w, b.y + t, border);
    c.rect(b.x, b.y + b.h - t, b.x + b.w, b.y + b.h, border);
    c.rect(b.x, b.y, b.x + t, b.y + b.h, border);
    c.rect(b.x + b.w - t, b.y, b.x + b.w, b.y + b.h, border);
    c.text_frame(b.x, b.y, b.x + b.w, b.y + b.h, t);
    // The 3.5 (p - tp) term shares out the height lost by a shrunken line, keeping the text
    // vertically centred in a box sized for p.
    draw_text(c, text, b.x + b.d, b.y + 0.6f * b.d + 3.5f * (b.p - b.tp), b.tp, ink);
}

}  // namespace vesk::menu

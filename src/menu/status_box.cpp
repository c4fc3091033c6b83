#include "menu/status_box.h"

#include <algorithm>

#include "menu/catalogue_rows.h"
#include "menu/cockpit_sections.h"
#include "menu/font.h"

namespace vesk::menu {

float build_catalogue_top(float W, float H, float ui_scale) {
    const float m = std::min(W, H);
    const float e = 0.012f * m;
    const float k = cockpit::clampf(ui_scale / 1.4f, 0.62f, 1.0f);
    const float s = std::max(0.128f * m * k, 28.0f);
    const float g = std::max(0.17f * s, 8.0f);
    const float cw = 5.0f * g + 6.0f * 0.94f * s;
    const float side = m * (ui_scale > 1.05f ? 0.46f : 0.4f);
    const float x1 = W - (0.574f * s + 1.5f * e);
    const float A = std::max(x1 - e, 1.0f);
    const float reserve = std::min(std::min(side, 0.46f * W) + e, 0.5f * A);
    const float x1r = x1 - (A - reserve < cw ? std::max(A - cw, e) : reserve);
    const float q = std::min(std::max(x1r, 1.0f) / std::max(cw, 1.0f), 1.0f);
    const float tl = q * std::max(0.16f * 0.88f * s / 7.0f, 1.6f * std::min(ui_scale, 1.2f));
    const float tc = q * std::max(0.115f * 0.88f * s / 7.0f, 1.25f * std::min(ui_scale, 1.2f));
    const CatalogueCards cards = catalogue_cards(0.94f * s * q, 0.88f * s * q, tl, tc);
    if (cards.per_row == CATALOGUE_ROW_CARDS) return H - e - (2.0f * 0.88f * s * q + q * g);
    return H - e - (static_cast<float>(cards.rows()) * cards.h + static_cast<float>(cards.rows() - 1) * q * g);
}

ToastBox toast_box(float W, float H, size_t chars, float ui_scale, bool catalogue_open) {
    ToastBox b;
    b.p = std::max(H / 30.0f / 7.0f, 2.0f);
    b.d = 4.0f * b.p;
    b.h = 1.2f * b.d + 7.0f * b.p;
    b.y = 0.82f * H;
    if (catalogue_open) {
        const float e = 0.012f * std::min(W, H);
        b.y = std::min(build_catalogue_top(W, H, ui_scale) - b.h - 0.5f * e, 0.82f * H);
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
    draw_text(c, text, b.x + b.d, b.y + 0.6f * b.d + 3.5f * (b.p - b.tp), b.tp, ink);
}

}  // namespace vesk::menu

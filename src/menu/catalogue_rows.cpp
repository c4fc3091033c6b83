/*
 * Computes the build catalogue's place from the window size and UI scale: base sizes first, then
 * the width left beside the reserved strip, then one shrink factor for cards, gaps and text.
 */
#include "menu/catalogue_rows.h"

namespace vesk::menu {

CatalogueLayout catalogue_layout(float W, float H, float s) {
    const float S = std::min(W, H);
    const float m = hud_margin(S);
    const float B = hud_base_size(S, s);
    const float col = 0.574f * B;
    const float u = 0.94f * B;
    const float h = 0.88f * B;
    const float g = std::max(8.0f, 0.17f * B);
    const float w6 = 6.0f * u + 5.0f * g;
    const float x_start = 1.5f * m + col;
    const float aw = std::max(1.0f, W - x_start - m);
    const float f = s > 1.05f ? 0.46f : 0.4f;
    float reserve = std::min(std::min(f * S, 0.46f * W) + m, aw / 2.0f);
    // When six cards do not fit beside the reserve, it gives up width down to one margin; only
    // what is still lacking then shrinks the cards through `fit`.
    if (w6 > aw - reserve) reserve = std::max(aw - w6, m);
    const float w2 = std::max(1.0f, W - x_start - reserve);
    const float fit = std::min(1.0f, w2 / std::max(1.0f, w6));
    CatalogueLayout l;
    l.margin = m;
    l.gap = g * fit;
    l.label_p = fit * std::max(0.16f * 0.88f * B / 7.0f, 1.6f * std::min(s, 1.2f));
    l.cost_p = fit * std::max(0.115f * 0.88f * B / 7.0f, 1.25f * std::min(s, 1.2f));
    l.cards = catalogue_cards(u * fit, h * fit, l.label_p, l.cost_p);
    l.x_start = x_start;
    l.room = w2;
    const int rows = l.cards.rows();
    // The rows stand on the bottom margin, so `top` depends on the final row count and card
    // height.
    l.top = H - m - (rows * l.cards.h + (rows - 1) * l.gap);
    return l;
}

}  // namespace vesk::menu

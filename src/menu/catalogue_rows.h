#pragma once
// The build catalogue's layout: its cards, row by row, and where they sit in the window. The HUD
// draws it from here, the status box sits above it and the landing-pad gate expects its rows,
// so the three cannot disagree.

#include <algorithm>
#include <cstddef>

#include "menu/button.h"
#include "menu/font.h"

namespace vesk::menu {

inline constexpr int CATALOGUE_ROW_CARDS = 6;
inline constexpr int CATALOGUE_CARDS = 11;
// The widest card label ("РЕАКТОР") and cost line ("120М 180Р") in characters.
inline constexpr size_t CATALOGUE_LABEL_CHARS = 7;
inline constexpr size_t CATALOGUE_COST_CHARS = 9;

// The cards' size and how many go to a row, from the described card (w × h, label at tl, cost at
// tc): rows of six, each text fitted to the card less 0.06·h a side; but where the widest label
// or cost would not fit that even at one pixel a dot (the smallest windows), rows of four cards
// wide and tall enough for both at their sizes clear of the cards' frames, their corner marks
// too (the label's top at 0.54·h, the cost 0.025·h under it), and the short row on top, so the
// first row leaves the readouts' corner free.
struct CatalogueCards {
    int per_row = CATALOGUE_ROW_CARDS;
    float w = 0.0f;
    float h = 0.0f;
    float text_room = 0.0f;  // the width a label or cost line has in a card
    int rows() const { return (CATALOGUE_CARDS + per_row - 1) / per_row; }
    // The cards of the first row: a full one in rows of six, the short one in rows of four.
    int first_row() const {
        return per_row == CATALOGUE_ROW_CARDS ? per_row : CATALOGUE_CARDS - per_row * (rows() - 1);
    }
    // The row of the card of building kind number `kind`: the cards fill the rows in kind order.
    int row_of(int kind) const { return kind < first_row() ? 0 : 1 + (kind - first_row()) / per_row; }
    // Its place in that row, and the cards of the row.
    int column_of(int kind) const { return kind < first_row() ? kind : (kind - first_row()) % per_row; }
    int cards_in_row(int row) const {
        return row == 0 ? first_row() : std::min(CATALOGUE_CARDS - first_row() - per_row * (row - 1), per_row);
    }
};
inline CatalogueCards catalogue_cards(float w, float h, float tl, float tc) {
    CatalogueCards k{CATALOGUE_ROW_CARDS, w, h, w - 2.0f * 0.06f * h};
    if (text_width(CATALOGUE_LABEL_CHARS, 1.0f) <= k.text_room && text_width(CATALOGUE_COST_CHARS, 1.0f) <= w)
        return k;
    // A line keeps a pixel clear of the frame where it is thickest, at the corner marks.
    const auto margin = [](float card_h) { return button_frame(card_h) + 1.0f; };
    k.per_row = 4;
    // The cost's bottom, 0.565·h + 7·(tl + tc), at most h less that margin, 1.7·max(0.05·h, 2) + 1.
    const float lines = 7.0f * (tl + tc);
    k.h = std::max({h, (lines + 1.0f) / 0.35f, (lines + 4.4f) / 0.435f});
    k.text_room = std::max(text_width(CATALOGUE_LABEL_CHARS, tl), text_width(CATALOGUE_COST_CHARS, tc));
    k.w = k.text_room + 2.0f * margin(k.h);
    return k;
}

// The HUD's margin and the base size of its bottom controls in a window whose shorter side is S
// (hud::hud_metrics takes them from here, so that the catalogue's layout needs only the window).
inline float hud_margin(float S) { return 0.012f * S; }
inline float hud_base_size(float S, float ui_scale) {
    return std::max(28.0f, 0.128f * S * std::clamp(ui_scale / 1.4f, 0.62f, 1.0f));
}

// The catalogue in a window of W × H at the UI scale: right of the view toggles, clear of the
// selection panel's place where six cards leave room for it, shrunk as a whole where they do not.
struct CatalogueLayout {
    CatalogueCards cards;
    float margin = 0.0f;   // the HUD's margin (hud_margin)
    float gap = 0.0f;      // between two cards of a row and between rows
    float label_p = 0.0f;  // the cards' label and cost sizes before a long one is fitted
    float cost_p = 0.0f;
    float x_start = 0.0f;  // the left edge of the room the rows are centred in
    float room = 0.0f;     // that room's width
    float top = 0.0f;      // the top edge of the first row
};
CatalogueLayout catalogue_layout(float W, float H, float ui_scale);

}  // namespace vesk::menu

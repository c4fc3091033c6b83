#pragma once
// The build catalogue lays its cards out row by row, this many to a row; the HUD draws it and
// the landing-pad gate checks the cards sit where it drew them.

#include <algorithm>
#include <cstddef>

#include "menu/font.h"

namespace vesk::menu {

inline constexpr int CATALOGUE_ROW_CARDS = 6;
inline constexpr int CATALOGUE_CARDS = 11;
// The widest card label ("РЕАКТОР") and cost line ("120М 180Р") in characters.
inline constexpr size_t CATALOGUE_LABEL_CHARS = 7;
inline constexpr size_t CATALOGUE_COST_CHARS = 9;

// The row of the catalogue card of building kind number `kind`.
constexpr int catalogue_row(int kind) { return kind / CATALOGUE_ROW_CARDS; }

// The cards' size and how many go to a row, from the described card (w × h, label at tl, cost at
// tc): rows of six, but where the widest label or cost would not fit its card even at one pixel
// a dot (the smallest windows), rows of four cards wide and tall enough for both at their sizes.
struct CatalogueCards {
    int per_row = CATALOGUE_ROW_CARDS;
    float w = 0.0f;
    float h = 0.0f;
    float text_room = 0.0f;  // the width a label or cost line has in a card
    int rows() const { return (CATALOGUE_CARDS + per_row - 1) / per_row; }
};
inline CatalogueCards catalogue_cards(float w, float h, float tl, float tc) {
    CatalogueCards k{CATALOGUE_ROW_CARDS, w, h, w - 2.0f * 0.06f * h};
    if (text_width(CATALOGUE_LABEL_CHARS, 1.0f) <= k.text_room && text_width(CATALOGUE_COST_CHARS, 1.0f) <= w)
        return k;
    k.per_row = 4;
    k.h = std::max(h, 7.0f * (tl + tc) / 0.4f);
    k.text_room = std::max(text_width(CATALOGUE_LABEL_CHARS, tl), text_width(CATALOGUE_COST_CHARS, tc));
    k.w = k.text_room + 2.0f * 0.06f * k.h;
    return k;
}

}  // namespace vesk::menu

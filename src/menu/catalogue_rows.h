#pragma once
// The build catalogue lays its cards out row by row, this many to a row; the HUD draws it and
// the landing-pad gate checks the cards sit where it drew them.

namespace vesk::menu {

inline constexpr int CATALOGUE_ROW_CARDS = 6;

// The row of the catalogue card of building kind number `kind`.
constexpr int catalogue_row(int kind) { return kind / CATALOGUE_ROW_CARDS; }

}  // namespace vesk::menu

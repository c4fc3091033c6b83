#pragma once
// The interface's icons, made of rectangles given as fractions of the icon's side: one per
// building kind (drawn in the caller's tint with fixed highlight colours) and seven small
// symbols with fixed colours (0 regolith, 1 metal, 2 energy, 3 walking unit, 4 building,
// 5 deposit, 6 fluid).

#include <cstdint>

#include "menu/ui_canvas.h"

namespace vesk::menu {

inline constexpr uint8_t MINI_REGOLITH = 0;
inline constexpr uint8_t MINI_METAL = 1;
inline constexpr uint8_t MINI_ENERGY = 2;
inline constexpr uint8_t MINI_UNIT = 3;
inline constexpr uint8_t MINI_BUILDING = 4;
inline constexpr uint8_t MINI_DEPOSIT = 5;
inline constexpr uint8_t MINI_FLUID = 6;

// The icon of building kind 0..10 in the square of side s at (x, y).
void draw_icon(UiCanvas& c, uint8_t kind, float x, float y, float s, const Rgba& tint);
// A small symbol; kinds above 6 draw the walking unit.
void draw_mini_icon(UiCanvas& c, float x, float y, float s, uint8_t kind);

}  // namespace vesk::menu

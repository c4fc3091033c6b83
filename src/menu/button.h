#pragma once
// The button every screen builds on: a box (fill, border, corner marks) and the standard
// button around it (centred shadowed label, registered rectangle, click highlight).

#include <array>
#include <string_view>

#include "menu/ui_canvas.h"

namespace vesk::menu {

inline constexpr Rgba TEXT_SHADOW{0.0f, 0.06f, 0.1f, 0.9f};
inline constexpr std::array<float, 3> PRIMARY_HIGHLIGHT{0.9f, 1.0f, 1.0f};
inline constexpr std::array<float, 3> BACK_HIGHLIGHT{1.0f, 0.95f, 0.9f};

// The border of a box `h` high: max(0.05·h, 2).
float button_border(float h);
// Its frame where it is thickest, at the corner marks: 1.7 borders.
float button_frame(float h);

// Fill, four border bars (alpha × `alpha`) and the corner marks: 13 rectangles. While texts are
// recorded the box registers as their box, its room within the border, and the corner marks as
// boxes of their own that no text may stand on.
void draw_button(UiCanvas& c, float x, float y, float w, float h, const Rgba& color, float alpha);

struct StandardButton {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    std::string_view label{};
    float p = 1.0f;  // label pixel size
    Rgba box{};
    float alpha = 1.0f;
    Rgba text{};
    Rgba shadow = TEXT_SHADOW;
    std::array<float, 3> highlight = PRIMARY_HIGHLIGHT;
    UiButton id{};
};

// Box, shadowed label centred in it (shrunk to the room inside the border when wider, not below
// the font's floor), registration, highlight while it is the pressed button.
void draw_standard_button(UiCanvas& c, const StandardButton& b);
// Registration and highlight alone, for buttons with a look of their own.
void register_button(UiCanvas& c, float x, float y, float w, float h, UiButton id,
                     std::array<float, 3> highlight = PRIMARY_HIGHLIGHT);

}  // namespace vesk::menu

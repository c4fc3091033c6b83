#pragma once
// The interface's text: the 5×7 font (one rectangle per run of lit pixels in a glyph row,
// lower case folded to upper, characters outside the font blank; it holds every printable
// ASCII character, so paths and typed names read right, the Cyrillic capitals and the marks
// the game's texts use: « » · … → × ° —) and the 3×5 digit font, with the width rule every
// screen aligns by: n characters at pixel size p are (6n − 1)·p wide and 7p high.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/ui_canvas.h"

namespace vesk::menu {

// Seven row masks packed top row first in the low byte; bit 4 of a row is its left column.
uint64_t glyph_rows(char32_t c);
// Five rows of three bits, bit 2 the left column.
const std::array<uint8_t, 5>& digit_rows(uint32_t digit);

inline float text_width(size_t chars, float p) { return (6.0f * static_cast<float>(chars) - 1.0f) * p; }
inline float text_width(std::string_view text, float p);
// The pixel size at which `chars` characters are at most max_width wide: p itself when they
// already fit. Lines that would run past the screen's edge are drawn at this size.
inline float fit_pixel(size_t chars, float p, float max_width) {
    const float w = text_width(chars, p);
    return w > max_width ? p * max_width / w : p;
}

// Below this pixel size the font no longer reads: a fitted label is never drawn smaller.
inline constexpr float LABEL_FLOOR_P = 1.5f;
// The pixel size of a one-line label in a box with `room` for it: p when it fits, else the size
// that fits, but not below the floor (a label already drawn below it keeps its size).
inline float fit_label_pixel(size_t chars, float p, float room) {
    return std::max(fit_pixel(chars, p, room), std::min(p, LABEL_FLOOR_P));
}
// A label from x beside a value that ends the line at `right` (or from 0 in a line `right`
// wide): the value keeps its size (`value_w` wide, `gap` right of the label's room) and the label
// of `label_chars` characters at p takes the room left of it, down to the floor.
struct LabelBesideValue {
    float p = 0.0f;           // the label's pixel size
    float label_room = 0.0f;  // the room the value leaves the label
    // What the fitted label leaves the value, two of the label's dots from it. Where even the
    // floor does not fit this is less than value_w, and the caller shrinks the value to it or
    // moves the value.
    float value_room = 0.0f;
};
inline LabelBesideValue fit_label_beside_value(size_t label_chars, float p, float x, float right, float value_w,
                                               float gap) {
    LabelBesideValue f;
    f.label_room = right - value_w - gap - x;
    f.p = fit_label_pixel(label_chars, p, f.label_room);
    f.value_room = right - x - text_width(label_chars, f.p) - 2.0f * f.p;
    return f;
}

// Top-left corner at (x, y); the pen advances 6p per character.
void draw_text(UiCanvas& c, std::string_view text, float x, float y, float p, const Rgba& color);
// The text first offset by max(0.2·p, 1) in the shadow colour, then in place.
void draw_shadowed_text(UiCanvas& c, std::string_view text, float x, float y, float p, const Rgba& color,
                        const Rgba& shadow);
// One shadowed line centred on cx, fitted into the band y0..y1 and the width; nothing below the floor.
void draw_fitted_label(UiCanvas& c, std::string_view text, float cx, float y0, float y1, float max_width,
                       float max_p, const Rgba& color, const Rgba& shadow);
// Lines of whole words no wider than max_width where a word allows it.
std::vector<std::string> wrap_words(std::string_view text, float p, float max_width);
// Label, value and unit in one row ending at x + w, with an optional trend arrow (1 up, 2 down,
// 3 left, 4 right); a label wider than the room left of the value is fitted to it, down to the
// floor, and past that value and unit shrink as well.
void draw_readout(UiCanvas& c, float x, float y, float w, std::string_view label, std::string_view value,
                  std::string_view unit, float pl, float pv, const Rgba& value_color, uint8_t trend);
// At most the four lowest digits of the number; cells 4p apart.
void draw_digits(UiCanvas& c, uint32_t number, float x, float y, float p, const Rgba& color);
// Every digit of the number (one cell each, 4p apart).
void draw_all_digits(UiCanvas& c, uint32_t number, float x, float y, float p, const Rgba& color);
// The number of digits of a number (1 for 0).
uint32_t digit_count(uint32_t number);

}  // namespace vesk::menu

#include "menu/utf8.h"

namespace vesk::menu {
inline float text_width(std::string_view text, float p) { return text_width(char_count(text), p); }
}  // namespace vesk::menu

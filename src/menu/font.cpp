/*
 * Draws text as filled rectangles from two built-in bitmap fonts, one of 5 by 7 dots for
 * characters and one of 3 by 5 for numbers. A string is decoded character by character, folded to
 * upper case, looked up in a sorted table and emitted row by row; numbers skip the decoding and
 * index their table by digit. The public drawing functions first record the text and its box on
 * the canvas, if it collects them, and then draw. Labels, readouts and wrapped lines are measured
 * before anything is drawn, so sizes are settled by then. The dot size p scales everything, and
 * the tables are constant.
 */
#include "menu/font.h"

#include <algorithm>
#include <array>

#include "menu/shapes.h"
#include "menu/upper_case.h"

namespace vesk::menu {

namespace {

// One byte of rows holds one row of dots, the top row in the lowest byte and the leftmost dot in
// bit 4.
struct Glyph {
    char32_t code;
    uint64_t rows;
};

// Seven rows of five '#' or '.' characters, separated by spaces, top row first.
constexpr uint64_t rows_of(const char* art) {
    uint64_t out = 0;
    int row = 0;
    int col = 0;
    uint64_t mask = 0;
    for (const char* s = art;; ++s) {
        if (*s == '#' || *s == '.') {
            // Shifting before adding puts the leftmost character in the highest bit: ".###."
            // becomes 01110, or 0x0E.
            mask = (mask << 1) | (*s == '#' ? 1u : 0u);
            ++col;
        }
        // A row ends at a space or at the end of the string. Requiring col > 0 keeps repeated
        // spaces from adding empty rows.
        if ((*s == ' ' || *s == '\0') && col > 0) {
            // Seven rows fill 56 of the 64 bits, so the top byte stays zero.
            out |= mask << (8 * row);
            ++row;
            col = 0;
            mask = 0;
        }
        // The end is tested here and not in the loop head, because the last row has no space after
        // it and must be stored first.
        if (*s == '\0') break;
    }
    return out;
}

// Shapes used by more than one table entry, mainly Latin and Cyrillic letters that look alike. A
// change here alters each character that shares the shape.
constexpr const char* A_ = ".###. #...# #...# ##### #...# #...# #...#";
constexpr const char* E_ = "##### #.... #.... ####. #.... #.... #####";
constexpr const char* H_ = "#...# #...# #...# ##### #...# #...# #...#";
constexpr const char* K_ = "#...# #..#. #.#.. ##... #.#.. #..#. #...#";
constexpr const char* M_ = "#...# ##.## #.#.# #.#.# #...# #...# #...#";
constexpr const char* O_ = ".###. #...# #...# #...# #...# #...# .###.";
constexpr const char* P_ = "####. #...# #...# ####. #.... #.... #....";
constexpr const char* T_ = "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..";
constexpr const char* X_ = "#...# #...# .#.#. ..#.. .#.#. #...# #...#";
constexpr const char* THREE = "####. ....# ....# .###. ....# ....# ####.";
constexpr const char* DASH = "..... ..... ..... ##### ..... ..... .....";
// This shape and HARD are entered under both the capital and the small letter. Other small letters
// have no entry and must be folded to upper case before the lookup.
constexpr const char* YO = ".#.#. ##### #.... ####. #.... #.... #####";
constexpr const char* HARD = "##... .#... .#... .###. .#..# .#..# .###.";

// Sorted by code point for the binary search.
constexpr std::array<Glyph, 111> GLYPHS = {{
    {U'!', rows_of("..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..")},
    {U'"', rows_of(".#.#. .#.#. ..... ..... ..... ..... .....")},
    {U'#', rows_of(".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.")},
    {U'$', rows_of("..#.. .#### #.#.. .###. ..#.# ####. ..#..")},
    {U'%', rows_of("##..# ##.#. ..#.. .#.## #..## ..... .....")},
    {U'&', rows_of(".##.. #..#. #.#.. .#... #.#.# #..#. .##.#")},
    {U'\'', rows_of("..#.. ..#.. ..... ..... ..... ..... .....")},
    {U'(', rows_of("...#. ..#.. .#... .#... .#... ..#.. ...#.")},
    {U')', rows_of(".#... ..#.. ...#. ...#. ...#. ..#.. .#...")},
    {U'*', rows_of("..... ..#.. #.#.# .###. #.#.# ..#.. .....")},
    {U'+', rows_of("..... ..#.. ..#.. ##### ..#.. ..#.. .....")},
    {U',', rows_of("..... ..... ..... ..... .##.. ..#.. .#...")},
    {U'-', rows_of(DASH)},
    {U'.', rows_of("..... ..... ..... ..... ..... .##.. .##..")},
    {U'/', rows_of("....# ...#. ...#. ..#.. .#... .#... #....")},
    {U'0', rows_of(".###. #...# #..## #.#.# ##..# #...# .###.")},
    {U'1', rows_of("..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.")},
    {U'2', rows_of(".###. #...# ....# ...#. ..#.. .#... #####")},
    {U'3', rows_of(THREE)},
    {U'4', rows_of("...#. ..##. .#.#. #..#. ##### ...#. ...#.")},
    {U'5', rows_of("##### #.... ####. ....# ....# #...# .###.")},
    {U'6', rows_of(".###. #.... #.... ####. #...# #...# .###.")},
    {U'7', rows_of("##### ....# ...#. ..#.. .#... .#... .#...")},
    {U'8', rows_of(".###. #...# #...# .###. #...# #...# .###.")},
    {U'9', rows_of(".###. #...# #...# .#### ....# ....# .###.")},
    {U':', rows_of("..... .##.. .##.. ..... .##.. .##.. .....")},
    {U';', rows_of("..... .##.. .##.. ..... .##.. ..#.. .#...")},
    {U'<', rows_of("...#. ..#.. .#... #.... .#... ..#.. ...#.")},
    {U'=', rows_of("..... ..... ##### ..... ##### ..... .....")},
    {U'>', rows_of(".#... ..#.. ...#. ....# ...#. ..#.. .#...")},
    {U'?', rows_of(".###. #...# ....# ..##. ..#.. ..... ..#..")},
    {U'@', rows_of(".###. #...# #.### #.#.# #.### #.... .###.")},
    {U'A', rows_of(A_)},
    {U'B', rows_of("####. #...# #...# ####. #...# #...# ####.")},
    {U'C', rows_of(".###. #...# #.... #.... #.... #...# .###.")},
    {U'D', rows_of("###.. #..#. #...# #...# #...# #..#. ###..")},
    {U'E', rows_of(E_)},
    {U'F', rows_of("##### #.... #.... ####. #.... #.... #....")},
    {U'G', rows_of(".###. #...# #.... #.### #...# #...# .####")},
    {U'H', rows_of(H_)},
    {U'I', rows_of(".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.")},
    {U'J', rows_of("..### ...#. ...#. ...#. ...#. #..#. .##..")},
    {U'K', rows_of(K_)},
    {U'L', rows_of("#.... #.... #.... #.... #.... #.... #####")},
    {U'M', rows_of(M_)},
    {U'N', rows_of("#...# #...# ##..# #.#.# #..## #...# #...#")},
    {U'O', rows_of(O_)},
    {U'P', rows_of(P_)},
    {U'Q', rows_of(".###. #...# #...# #...# #.#.# #..#. .##.#")},
    {U'R', rows_of("####. #...# #...# ####. #.#.. #..#. #...#")},
    {U'S', rows_of(".#### #.... #.... .###. ....# ....# ####.")},
    {U'T', rows_of(T_)},
    {U'U', rows_of("#...# #...# #...# #...# #...# #...# .###.")},
    {U'V', rows_of("#...# #...# #...# #...# #...# .#.#. ..#..")},
    {U'W', rows_of("#...# #...# #...# #.#.# #.#.# #.#.# .#.#.")},
    {U'X', rows_of(X_)},
    {U'Y', rows_of("#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..")},
    {U'Z', rows_of("##### ....# ...#. ..#.. .#... #.... #####")},
    {U'[', rows_of(".###. .#... .#... .#... .#... .#... .###.")},
    {U'\\', rows_of("#.... .#... .#... ..#.. ...#. ...#. ....#")},
    {U']', rows_of(".###. ...#. ...#. ...#. ...#. ...#. .###.")},
    {U'^', rows_of("..#.. .#.#. #...# ..... ..... ..... .....")},
    {U'_', rows_of("..... ..... ..... ..... ..... ..... #####")},
    {U'`', rows_of(".#... ..#.. ..... ..... ..... ..... .....")},
    {U'{', rows_of("...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.")},
    {U'|', rows_of("..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..")},
    {U'}', rows_of(".#... ..#.. ..#.. ...#. ..#.. ..#.. .#...")},
    {U'~', rows_of("..... ..... .#... #.#.# ...#. ..... .....")},
    {U'«', rows_of("..... ..#.# .#.#. #.#.. .#.#. ..#.# .....")},
    {U'°', rows_of(".##.. #..#. #..#. .##.. ..... ..... .....")},
    {U'·', rows_of("..... ..... ..... ..#.. ..... ..... .....")},
    {U'»', rows_of("..... #.#.. .#.#. ..#.# .#.#. #.#.. .....")},
    {U'×', rows_of("..... #...# .#.#. ..#.. .#.#. #...# .....")},
    {U'Ё', rows_of(YO)},
    {U'А', rows_of(A_)},
    {U'Б', rows_of("##### #.... #.... ####. #...# #...# ####.")},
    {U'В', rows_of("###.. #..#. #..#. ####. #...# #...# ####.")},
    {U'Г', rows_of("##### #.... #.... #.... #.... #.... #....")},
    {U'Д', rows_of(".###. .#.#. .#.#. .#.#. .#.#. ##### #...#")},
    {U'Е', rows_of(E_)},
    {U'Ж', rows_of("#.#.# #.#.# #.#.# ##### #.#.# #.#.# #.#.#")},
    {U'З', rows_of(THREE)},
    {U'И', rows_of("#...# #...# #..## #.#.# ##..# #...# #...#")},
    {U'Й', rows_of(".#.#. ..#.. #...# #..## #.#.# ##..# #...#")},
    {U'К', rows_of(K_)},
    {U'Л', rows_of("..### .#..# .#..# .#..# .#..# .#..# #...#")},
    {U'М', rows_of(M_)},
    {U'Н', rows_of(H_)},
    {U'О', rows_of(O_)},
    {U'П', rows_of("##### #...# #...# #...# #...# #...# #...#")},
    {U'Р', rows_of(P_)},
    {U'С', rows_of(".#### #.... #.... #.... #.... #.... .####")},
    {U'Т', rows_of(T_)},
    {U'У', rows_of("#...# #...# #...# .#### ....# ....# .###.")},
    {U'Ф', rows_of("..#.. .###. #.#.# #.#.# #.#.# .###. ..#..")},
    {U'Х', rows_of(X_)},
    {U'Ц', rows_of("#..#. #..#. #..#. #..#. #..#. ##### ....#")},
    {U'Ч', rows_of("#...# #...# #...# .#### ....# ....# ....#")},
    {U'Ш', rows_of("#.#.# #.#.# #.#.# #.#.# #.#.# #.#.# #####")},
    {U'Щ', rows_of("#.#.# #.#.# #.#.# #.#.# #.#.# ##### ....#")},
    {U'Ъ', rows_of(HARD)},
    {U'Ы', rows_of("#...# #...# #...# ##..# #.#.# #.#.# ##..#")},
    {U'Ь', rows_of("#.... #.... #.... ####. #...# #...# ####.")},
    {U'Э', rows_of("####. ....# ....# .#### ....# ....# ####.")},
    {U'Ю', rows_of("#..#. #.#.# #.#.# ###.# #.#.# #.#.# #..#.")},
    {U'Я', rows_of(".#### #...# #...# .#### ..#.# .#..# #...#")},
    {U'ъ', rows_of(HARD)},
    {U'ё', rows_of(YO)},
    {U'—', rows_of(DASH)},
    {U'…', rows_of("..... ..... ..... ..... ..... ..... #.#.#")},
    {U'→', rows_of("..... ..#.. ...#. ##### ...#. ..#.. .....")},
}};

// The strict comparison rejects duplicates as well as wrong order. It also catches an array size
// larger than the list, since the entries left over would have code 0 at the end. Being a
// compile-time check, it stops the build before the binary search can miss a glyph.
constexpr bool sorted_glyphs() {
    for (size_t i = 1; i < GLYPHS.size(); ++i)
        if (GLYPHS[i - 1].code >= GLYPHS[i].code) return false;
    return true;
}
static_assert(sorted_glyphs());
// Pins the packing that draw_glyphs unpacks: the lowest byte, 0x0E, is the top row of the letter
// and 0x1F is its crossbar.
static_assert(rows_of(A_) == 0x001111111F11110Eull);

// Indexed by digit, five rows each from the top, with the value 4 as the leftmost of three dots.
constexpr std::array<std::array<uint8_t, 5>, 10> DIGITS = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

void draw_digit_cells(UiCanvas& c, uint32_t number, uint32_t cells, float x, float y, float p, const Rgba& color) {
    // Cell i holds the i-th of the `cells` lowest digits, most significant first.
    uint32_t div = 1;
    // Leaves div at ten to the power cells − 1. Ten cells give 1000000000, which still fits 32
    // bits; more would wrap.
    for (uint32_t i = 1; i < cells; ++i) div *= 10;
    for (uint32_t i = 0; i < cells; ++i, div /= 10) {
        // The remainder drops digits above the requested cells: 12345 in four cells starts with
        // 12345 / 1000 = 12, drawn as 2, and goes on with 3, 4 and 5.
        const auto& rows = DIGITS[(number / div) % 10];
        // Three dots of digit and one of space make a step of 4 p.
        const float cx = x + 4.0f * p * static_cast<float>(i);
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 3; ++k)
                if (rows[r] & (4 >> k)) c.box(cx + k * p, y + r * p, p, p, color);
    }
}

}  // namespace

// Returns 0 for a character without a glyph. The space takes this path too, so it draws nothing
// yet keeps its width in draw_glyphs.
uint64_t glyph_rows(char32_t c) {
    const auto it = std::lower_bound(GLYPHS.begin(), GLYPHS.end(), c,
                                     [](const Glyph& g, char32_t v) { return g.code < v; });
    // lower_bound finds the first entry not below c, which may be a different character or the end
    // of the table, so both are checked.
    return it != GLYPHS.end() && it->code == c ? it->rows : 0;
}

// The remainder keeps the index in range for larger numbers, and the returned reference points
// into a constant table that outlives the caller.
const std::array<uint8_t, 5>& digit_rows(uint32_t digit) { return DIGITS[digit % 10]; }

namespace {

void record(UiCanvas& c, std::string_view text, float x, float y, float w, float h, float p) {
    // The entry owns a copy of the text, so the view passed in may end after the call.
    if (c.record_texts && !text.empty()) c.texts.push_back({x, y, x + w, y + h, p, std::string(text)});
}

void draw_glyphs(UiCanvas& c, std::string_view text, float x, float y, float p, const Rgba& color) {
    // next_char moves i past one character, which may be several bytes, while x moves by five dots
    // and one of space. A character without a glyph advances x just the same.
    for (size_t i = 0; i < text.size(); x += 6.0f * p) {
        const uint64_t rows = glyph_rows(upper_first(next_char(text, i)));
        for (int r = 0; r < 7 && rows != 0; ++r) {
            const auto mask = static_cast<uint8_t>(rows >> (8 * r));
            // One rectangle per run of lit pixels: the same image in far fewer of the canvas's
            // rectangles (the flight help over the cockpit would not fit otherwise).
            for (int k = 0; k < 5;) {
                // Bit 16 is the leftmost dot. Unlit dots are skipped until a run begins.
                if (!(mask & (16 >> k))) {
                    ++k;
                    continue;
                }
                const int start = k;
                while (k < 5 && (mask & (16 >> k))) ++k;
                // k now stands one past the run, so it gives the right edge: "#####" becomes one
                // rectangle and ".#.#." two.
                c.rect(x + start * p, y + r * p, x + k * p, y + (r + 1) * p, color);
            }
        }
    }
}

}  // namespace

void draw_text(UiCanvas& c, std::string_view text, float x, float y, float p, const Rgba& color) {
    record(c, text, x, y, text_width(text, p), 7.0f * p, p);
    draw_glyphs(c, text, x, y, p, color);
}

void draw_shadowed_text(UiCanvas& c, std::string_view text, float x, float y, float p, const Rgba& color,
                        const Rgba& shadow) {
    // The shadow is offset by a fifth of a dot but by no less than one pixel, or it would vanish
    // behind small text.
    const float o = std::max(0.2f * p, 1.0f);
    // Recorded once although the glyphs are drawn twice, so a collected list does not show the
    // text double. The shadow goes first and the text covers it.
    record(c, text, x, y, text_width(text, p), 7.0f * p, p);
    draw_glyphs(c, text, x + o, y + o, p, shadow);
    draw_glyphs(c, text, x, y, p, color);
}

void draw_fitted_label(UiCanvas& c, std::string_view text, float cx, float y0, float y1, float max_width,
                       float max_p, const Rgba& color, const Rgba& shadow) {
    const size_t n = char_count(text);
    // Text is 7 dots high; 7.4 leaves room for the shadow below it. A height of 37 allows p = 5,
    // and crossed bounds give 0, which the floor test below is there to turn away.
    float p = std::min(std::max(y1 - y0, 0.0f) / 7.4f, max_p);
    // At least 1, so the division below never meets a zero width from an empty text.
    const float width = std::max(text_width(n, p), 1.0f);
    if (width > max_width) p = max_width * p / width;
    // Below the floor nothing is drawn or recorded. The negated comparison also stops on NaN,
    // which a plain p < LABEL_FLOOR_P would let through.
    if (!(p >= LABEL_FLOOR_P)) return;
    draw_shadowed_text(c, text, cx - text_width(n, p) / 2.0f, y0, p, color, shadow);
}

namespace {

// The Unicode white space characters. The no-break spaces 0xA0 and 0x202F are among them, so lines
// can break there as well.
bool font_is_space(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

// Fills each line with as many words as fit. If nine characters fit, "AB CDE FGHI" gives "AB CDE",
// six characters, and then "FGHI", since together they would need eleven. Empty or blank text
// gives no lines.
std::vector<std::string> wrap_words(std::string_view text, float p, float max_width) {
    std::vector<std::string> lines;
    std::string line;
    // Counted in characters and not bytes, because a Cyrillic letter takes two bytes in UTF-8 and
    // line.size() would overstate the width.
    size_t line_chars = 0;
    size_t i = 0;
    while (i < text.size()) {
        // Skip white space, then take one word.
        size_t start = i;
        // next_char advances the index it is given, so it works on a copy and i moves only once
        // the character is known to be white space.
        size_t at = i;
        if (font_is_space(next_char(text, at))) {
            i = at;
            continue;
        }
        size_t word_chars = 0;
        i = start;
        while (i < text.size()) {
            size_t next = i;
            // Again a copy: the white space that ends a word must not become part of it.
            if (font_is_space(next_char(text, next))) break;
            i = next;
            ++word_chars;
        }
        const std::string_view word = text.substr(start, i - start);
        // The first word of a line is taken without a width test, so a word wider than max_width
        // stands alone and sticks out; it is not split.
        if (line.empty()) {
            line = word;
            line_chars = word_chars;
        } else if (text_width(line_chars + 1 + word_chars, p) > max_width) {
            lines.push_back(std::move(line));
            // The moved-from string has no defined content, so it is assigned anew before it is
            // read again.
            line = word;
            line_chars = word_chars;
        } else {
            // Whatever white space stood between the words, line breaks included, becomes one
            // space.
            line += ' ';
            line += word;
            line_chars += 1 + word_chars;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

void draw_readout(UiCanvas& c, float x, float y, float w, std::string_view label, std::string_view value,
                  std::string_view unit, float pl, float pv, const Rgba& value_color, uint8_t trend) {
    const Rgba label_color{0.5f, 0.66f, 0.74f, 1.0f};
    // Width of all that stands right of the label at given sizes: the value, a gap of 3 q with the
    // unit, and 5.2 qv for the arrow. It is a function because the fit needs it before the final
    // sizes are known.
    const auto right_part = [&](float q, float qv) {
        return (unit.empty() ? 0.0f : 3.0f * q + text_width(unit, q)) + text_width(value, qv) +
               (trend != 0 ? 5.2f * qv : 0.0f);
    };
    // The value keeps its size and the label takes the room left of it (and of its arrow); where
    // even the label's floor does not fit there, value and unit shrink to the room it leaves.
    float pu = pl;
    const LabelBesideValue fit = fit_label_beside_value(char_count(label), pl, 0.0f, w, right_part(pl, pv), 2.0f * pl);
    const float lp = fit.p;
    const float rest = fit.value_room;
    if (right_part(pl, pv) > rest) {
        // The share of the wanted width that is available: 60 of 80 pixels gives 0.75 and takes pv
        // from 4 to 3, if the floor allows.
        const float k = std::max(rest, 0.0f) / right_part(pl, pv);
        // The inner min keeps the floor from enlarging a size that was already below it.
        pu = std::max(pl * k, std::min(pl, LABEL_FLOOR_P));
        pv = std::max(pv * k, std::min(pv, LABEL_FLOOR_P));
    }
    // Centres the label on the height of the value: pv = 4 and lp = 2 put it 7 pixels lower.
    draw_text(c, label, x, y + (7.0f * pv - 7.0f * lp) / 2.0f, lp, label_color);
    // Despite its name this places the unit, centred on the value in the same way.
    const float label_y = y + (7.0f * pv - 7.0f * pu) / 2.0f;
    const float unit_w = unit.empty() ? 0.0f : 3.0f * pu + text_width(unit, pu);
    const float value_w = text_width(value, pv);
    // Laid out from the right edge, so the values of stacked rows end in line whatever their
    // labels need.
    const float vx = x + w - value_w - unit_w;
    if (trend != 0) {
        const Rgba arrow = trend == 1 ? Rgba{0.45f, 1.0f, 0.65f, 1.0f} : Rgba{1.0f, 0.6f, 0.3f, 1.0f};
        // The offset of 3 pv and the size of 2.2 pv add up to the 5.2 reserved in right_part.
        // Trend 1 is up and 2 is down, while the mark counts them from 0.
        draw_arrow_mark(c, vx - 3.0f * pv, y + 3.5f * pv, 2.2f * pv, static_cast<uint8_t>(trend - 1), arrow);
    }
    draw_text(c, value, vx, y, pv, value_color);
    if (!unit.empty()) draw_text(c, unit, vx + value_w + 3.0f * pu, label_y, pu, label_color);
}

// Starts at one because zero still takes a digit.
uint32_t digit_count(uint32_t number) {
    uint32_t n = 1;
    while (number >= 10) number /= 10, ++n;
    return n;
}

void draw_digits(UiCanvas& c, uint32_t number, float x, float y, float p, const Rgba& color) {
    // Limited to the four lowest digits: 12345 appears as 2345. Where the whole number matters,
    // use draw_all_digits.
    const uint32_t cells = std::min(digit_count(number), 4u);
    record(c, std::to_string(number % 10000), x, y, (4.0f * static_cast<float>(cells) - 1.0f) * p, 5.0f * p, p);
    draw_digit_cells(c, number, cells, x, y, p, color);
}

void draw_all_digits(UiCanvas& c, uint32_t number, float x, float y, float p, const Rgba& color) {
    const uint32_t cells = digit_count(number);
    // The last digit needs no space after it, hence the − 1: three cells are 11 p wide. A 32-bit
    // number takes up to ten cells, or 39 p.
    record(c, std::to_string(number), x, y, (4.0f * static_cast<float>(cells) - 1.0f) * p, 5.0f * p, p);
    draw_digit_cells(c, number, cells, x, y, p, color);
}

}  // namespace vesk::menu

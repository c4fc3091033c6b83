// The 5×7 font's coverage and shared bitmaps, case folding, the UTF-8 reading of outside text,
// the digit font and the text helpers' metrics.

#include "menu/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "menu/upper_case.h"
#include "menu/utf8.h"

namespace vesk::menu {
namespace {

std::vector<RectInstance> drawn(std::string_view text, float x = 10, float p = 2) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1000, 1000);
    draw_text(c, text, x, 20, p, {1, 1, 1, 1});
    return c.rects;
}

bool same(const std::vector<RectInstance>& a, const std::vector<RectInstance>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].rect != b[i].rect || a[i].color != b[i].color) return false;
    return true;
}

// Each run of lit pixels in a glyph row is one rectangle; together they light exactly the
// glyph's pixels, each once, so the image is the one a rectangle per pixel gives.
TEST(Font, OneRectanglePerRunOfLitPixelsCoveringEachLitPixelOnce) {
    struct Case {
        char32_t ch;
        std::string text;
        size_t runs;
    };
    // Ж: 10101 ×3, 11111, 10101 ×3; %: 11001, 11010, 00100, 01011, 10011; A: 01110, then 10001
    // ×2, 11111, 10001 ×3.
    const std::vector<Case> cases = {{U'Ж', "Ж", 19}, {U'%', "%", 9}, {U'—', "—", 1}, {U'A', "A", 12}};
    for (const Case& k : cases) {
        const std::vector<RectInstance> rects = drawn(k.text, 10, 2);
        EXPECT_EQ(rects.size(), k.runs) << k.text;
        int lit[7][5] = {};
        for (const RectInstance& r : rects) {
            // Back to canvas pixels (1000 × 1000), then to glyph cells of 2 px from (10, 20).
            const float x0 = (r.rect[0] + 1) / 2 * 1000, x1 = (r.rect[2] + 1) / 2 * 1000;
            const float y0 = (1 - r.rect[3]) / 2 * 1000, y1 = (1 - r.rect[1]) / 2 * 1000;
            const int row = static_cast<int>(std::lround((y0 - 20) / 2));
            EXPECT_NEAR(y1 - y0, 2.0f, 1e-3f) << k.text;
            for (int col = static_cast<int>(std::lround((x0 - 10) / 2)); col < std::lround((x1 - 10) / 2); ++col)
                ++lit[row][col];
        }
        const uint64_t rows = glyph_rows(k.ch);
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                EXPECT_EQ(lit[r][col], (rows >> (8 * r)) & (16 >> col) ? 1 : 0) << k.text << " " << r << "," << col;
    }
}

TEST(Font, TabulatedGlyphsHaveTheirRows) {
    EXPECT_EQ(glyph_rows(U'A'), 0x001111111F11110Eull);
    const std::map<char32_t, std::array<uint8_t, 7>> table = {
        {U'0', {14, 17, 19, 21, 25, 17, 14}}, {U'1', {4, 12, 4, 4, 4, 4, 14}},
        {U'Ж', {21, 21, 21, 31, 21, 21, 21}}, {U'Щ', {21, 21, 21, 21, 21, 31, 1}},
        {U'Ю', {18, 21, 21, 29, 21, 21, 18}}, {U'Ё', {10, 31, 16, 30, 16, 16, 31}},
        {U'%', {25, 26, 4, 11, 19, 0, 0}},    {U'?', {14, 17, 1, 6, 4, 0, 4}},
        {U'°', {12, 18, 18, 12, 0, 0, 0}},    {U'—', {0, 0, 0, 31, 0, 0, 0}},
    };
    for (const auto& [ch, rows] : table) {
        uint64_t want = 0;
        for (int r = 0; r < 7; ++r) want |= uint64_t(rows[r]) << (8 * r);
        EXPECT_EQ(glyph_rows(ch), want) << uint32_t(ch);
    }
}

TEST(Font, CoversItsCharactersAndSharesOnlyTheListedBitmaps) {
    // Printable ASCII but the space and the small letters (drawn folded), the Cyrillic
    // capitals with Ё, ъ and ё, and the marks ° — « » · … → ×.
    std::set<char32_t> want;
    for (char32_t c = 0x21; c <= 0x7E; ++c)
        if (c < U'a' || c > U'z') want.insert(c);
    for (char32_t c = U'А'; c <= U'Я'; ++c) want.insert(c);
    for (char32_t c : {U'Ё', U'ъ', U'ё', U'°', U'—', U'«', U'»', U'·', U'…', U'→', U'×'}) want.insert(c);
    std::vector<char32_t> covered;
    for (char32_t c = 0; c < 0x3000; ++c)
        if (glyph_rows(c) != 0) covered.push_back(c);
    EXPECT_EQ(std::set<char32_t>(covered.begin(), covered.end()), want);
    EXPECT_EQ(glyph_rows(U' '), 0u);
    const std::set<std::pair<char32_t, char32_t>> shared = {
        {U'-', U'—'}, {U'3', U'З'}, {U'A', U'А'}, {U'E', U'Е'}, {U'H', U'Н'}, {U'K', U'К'}, {U'M', U'М'},
        {U'O', U'О'}, {U'P', U'Р'}, {U'T', U'Т'}, {U'X', U'Х'}, {U'Ё', U'ё'}, {U'Ъ', U'ъ'}};
    for (size_t i = 0; i < covered.size(); ++i)
        for (size_t j = i + 1; j < covered.size(); ++j) {
            const bool equal = glyph_rows(covered[i]) == glyph_rows(covered[j]);
            EXPECT_EQ(equal, shared.contains({covered[i], covered[j]}))
                << uint32_t(covered[i]) << " " << uint32_t(covered[j]);
        }
}

TEST(Font, LowerCaseDrawsAsUpperCase) {
    struct Case {
        std::string_view a, b;
    };
    const Case cases[] = {{"a", "A"}, {"A", "А"}, {"3", "З"}, {"-", "—"}, {"ъ", "Ъ"}, {"ё", "Ё"},
                          {"ß", "S"}, {"я", "Я"}, {"hello", "HELLO"}};
    for (const Case& k : cases) EXPECT_TRUE(same(drawn(k.a), drawn(k.b))) << k.a << " vs " << k.b;
    EXPECT_TRUE(drawn("µ").empty());  // folds to Greek Mu: outside the font
    EXPECT_TRUE(drawn(" ").empty());
    EXPECT_TRUE(drawn("").empty());
}

TEST(Font, UpperCaseKeepsTheWholeMappingForEditors) {
    EXPECT_EQ(upper(U'ß'), "SS");
    EXPECT_EQ(upper(U'q'), "Q");
    EXPECT_EQ(upper(U'ж'), "Ж");
    EXPECT_EQ(upper(U'µ'), "Μ");
    EXPECT_EQ(upper_first(U'ß'), U'S');
    EXPECT_EQ(upper_first(U'´'), U'´');  // U+00B4 stays
}

TEST(Font, CharactersOutsideTheFontStillTakeACell) {
    // "ЗАКРЫТЬ ≈H≈": 11 cells, 8 glyphs; the H sits in cell 9.
    EXPECT_EQ(char_count("ЗАКРЫТЬ ≈H≈"), 11u);
    const float p = 2;
    std::vector<RectInstance> want;
    const std::string_view glyphs[] = {"З", "А", "К", "Р", "Ы", "Т", "Ь"};
    for (int i = 0; i < 7; ++i) {
        auto part = drawn(glyphs[i], 10 + 6 * p * i, p);
        want.insert(want.end(), part.begin(), part.end());
    }
    auto h = drawn("H", 10 + 6 * p * 9, p);
    want.insert(want.end(), h.begin(), h.end());
    EXPECT_TRUE(same(drawn("ЗАКРЫТЬ ≈H≈", 10, p), want));
    EXPECT_FLOAT_EQ(text_width("ЗАКРЫТЬ ≈H≈", 2), 130.0f);
}

// Every character of the game's own lines and of the paths it shows lights pixels: a file
// name reads "SLOT_1.SAV", not "SLOT 1.SAV", and the name cursor and slot separator show.
TEST(Font, EveryCharacterOfTheGamesTextsAndPathsDraws) {
    const std::string_view texts[] = {
        "slot_1.sav",
        "{} · {}  ({} МИН ИГРЫ)",
        "ИМЯ: {}_",
        "HTTPS://…/SAVE.SAV_",
        "ЗАГРУЖЕНО: «{}» → СЛОТ {}",
        "ЖДЁМ ЗАГРУЗКУ СОПЕРНИКА…",
        "1280×800 45°",
        "/home/ann/.local/share/vesk (2)/[old]/a+b=c;d'e@f#g$h%i&j`k{l}m|n~o!?\"x\",<y>^z*.sav",
        "C:\\Users\\Ann\\Downloads\\tessarin_slot1_12мин.sav",
        "абвгдеёжзийклмнопрстуфхцчшщъыьэюя — АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
        "abcdefghijklmnopqrstuvwxyz 0123456789",
    };
    for (const std::string_view text : texts) {
        for (size_t i = 0; i < text.size();) {
            const size_t at = i;
            if (next_char(text, i) == U' ') continue;
            const std::string_view one = text.substr(at, i - at);
            EXPECT_FALSE(drawn(one).empty()) << "'" << one << "' of " << text;
        }
    }
    // The underscore is a bar along the bottom row, the middle dot one pixel at mid height.
    EXPECT_EQ(glyph_rows(U'_'), uint64_t{31} << 48);
    EXPECT_EQ(glyph_rows(U'·'), uint64_t{4} << 24);
}

TEST(Font, InvalidUtf8IsOneBlankCellPerByte) {
    struct Case {
        std::string text;
        size_t chars;
    };
    const Case cases[] = {
        {"\xD0", 1},             // truncated two-byte sequence at the end
        {"A\xE2\x80", 3},        // truncated three-byte sequence: two invalid bytes
        {"\x80" "B", 2},         // stray continuation byte
        {"\xC0\xAF", 2},         // overlong
        {"\xED\xA0\x80", 3},     // surrogate
        {"\xF4\x90\x80\x80", 4}, // past U+10FFFF
        {"Ж", 1},
    };
    for (const Case& k : cases) EXPECT_EQ(char_count(k.text), k.chars) << k.text;
    // The blank keeps its cell: "\xD0" then A draws A one cell on.
    EXPECT_TRUE(same(drawn("\xD0" "A", 10, 2), drawn("A", 22, 2)));
    size_t i = 0;
    EXPECT_EQ(next_char("\xD0", i), INVALID_CHAR);
    EXPECT_EQ(i, 1u);
}

TEST(Font, DigitsDrawTheirLowestFourFromTheMostSignificant) {
    const auto digits = [](uint32_t n, bool all, float x) {
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(1000, 1000);
        if (all) draw_all_digits(c, n, x, 5, 2, {1, 1, 1, 1});
        else draw_digits(c, n, x, 5, 2, {1, 1, 1, 1});
        return c.rects;
    };
    const auto cells = [&](std::initializer_list<uint32_t> ds) {
        std::vector<RectInstance> out;
        float x = 10;
        for (uint32_t d : ds) {
            auto part = digits(d, false, x);
            out.insert(out.end(), part.begin(), part.end());
            x += 8;
        }
        return out;
    };
    EXPECT_TRUE(same(digits(100, false, 10), cells({1, 0, 0})));
    EXPECT_TRUE(same(digits(12345, false, 10), cells({2, 3, 4, 5})));
    EXPECT_TRUE(same(digits(12345, true, 10), cells({1, 2, 3, 4, 5})));
    EXPECT_EQ(digits(0, false, 10).size(), 12u);  // one 0: 12 lit cells
    EXPECT_EQ(digits(8, false, 10).size(), 13u);
}

TEST(Font, FittedLabelShrinksToItsWidth) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1000, 1000);
    // 20 px band, 10 characters, pixel at most 4, 150 px wide: p = 150/59.
    draw_fitted_label(c, "HHHHHHHHHH", 500, 100, 120, 150, 4, {1, 1, 1, 1}, {0, 0, 0, 1});
    ASSERT_FALSE(c.rects.empty());
    const float p = 150.0f / 59.0f;
    // The last rectangle is the text's (not the shadow's): its right edge ends the label.
    const auto& last = c.rects.back().rect;
    const float right_px = (last[2] + 1.0f) / 2.0f * 1000.0f;
    EXPECT_NEAR(right_px, 500 + 59 * p / 2, 1e-3);
    const auto& first_text = c.rects[c.rects.size() / 2].rect;
    const float top_px = (1.0f - first_text[3]) / 2.0f * 1000.0f;
    EXPECT_NEAR(top_px, 100, 1e-3);

    UiCanvas small = UiCanvas::cpu_only();
    small.begin(1000, 1000);
    draw_fitted_label(small, "HHHHHHHHHH", 500, 100, 110, 50, 4, {1, 1, 1, 1}, {0, 0, 0, 1});
    EXPECT_TRUE(small.rects.empty());  // 50/59 px is below 1.5
}

TEST(Font, ALabelBesideAValueTakesWhatTheValueLeavesDownToTheFloor) {
    // A line from 10 to 110 with a value 30 wide, 4 from the label: the label of 5 characters
    // (29 dots) has 66 px and keeps its pixel 2 (58 px); the value then has 100 − 58 − 4 = 38 px.
    LabelBesideValue f = fit_label_beside_value(5, 2.0f, 10.0f, 110.0f, 30.0f, 4.0f);
    EXPECT_EQ(f.p, 2.0f);
    EXPECT_EQ(f.label_room, 66.0f);
    EXPECT_EQ(f.value_room, 38.0f);
    // A value 60 wide leaves the label 36 px: it shrinks to 36/29 of a pixel, below the floor,
    // so it stays at the floor (43.5 px) and the value has 100 − 43.5 − 3 = 53.5 px, less
    // than its 60.
    f = fit_label_beside_value(5, 2.0f, 10.0f, 110.0f, 60.0f, 4.0f);
    EXPECT_EQ(f.p, LABEL_FLOOR_P);
    EXPECT_EQ(f.label_room, 36.0f);
    EXPECT_EQ(f.value_room, 53.5f);
    // Between: 50 wide leaves 46 px, the label shrinks to fit them exactly.
    f = fit_label_beside_value(5, 2.0f, 10.0f, 110.0f, 50.0f, 4.0f);
    EXPECT_FLOAT_EQ(f.p, 46.0f / 29.0f);
    EXPECT_FLOAT_EQ(text_width(5, f.p), f.label_room);
}

TEST(Font, WrapWordsKeepsWholeWords) {
    EXPECT_EQ(wrap_words("ONE TWO THREE", 1, 2), (std::vector<std::string>{"ONE", "TWO", "THREE"}));
    // "AB CD" at p 1 is 29 px: fits in 29, not in 28.
    EXPECT_EQ(wrap_words("  AB \t CD ", 1, 29), (std::vector<std::string>{"AB CD"}));
    EXPECT_EQ(wrap_words("AB CD", 1, 28), (std::vector<std::string>{"AB", "CD"}));
    EXPECT_EQ(wrap_words("ЖЖ ЖЖ", 1, 29), (std::vector<std::string>{"ЖЖ ЖЖ"}));  // counts characters
    EXPECT_TRUE(wrap_words(" \n ", 1, 100).empty());
    EXPECT_TRUE(wrap_words("", 1, 100).empty());
}

}  // namespace
}  // namespace vesk::menu

namespace vesk::menu {
namespace {

TEST(Font, ReadoutEndsAtItsRowsRightEdge) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1000, 1000);
    // Value "12" at pv 3 is 33 px, unit "M" at pl 2 is 10 px after a 6 px gap: they end at
    // x + w = 300, so the value starts at 251.
    draw_readout(c, 100, 50, 200, "", "12", "M", 2, 3, {1, 1, 1, 1}, 0);
    float right = 0;
    float value_left = 1e9f;
    for (const RectInstance& r : c.rects) {
        right = std::max(right, (r.rect[2] + 1) / 2 * 1000);
        if (r.color == Rgba{1, 1, 1, 1}) value_left = std::min(value_left, (r.rect[0] + 1) / 2 * 1000);
    }
    EXPECT_NEAR(right, 300, 1e-3);          // the M's right column is lit
    EXPECT_NEAR(value_left, 251 + 3, 1e-3);  // the 1's leftmost lit column is its second
    // A trend marker adds one arrow of five bars.
    const size_t plain = c.rects.size();
    c.begin(1000, 1000);
    draw_readout(c, 100, 50, 200, "", "12", "M", 2, 3, {1, 1, 1, 1}, 2);
    EXPECT_EQ(c.rects.size(), plain + 5);
}

}  // namespace
}  // namespace vesk::menu

// The model picker page: titles by mode, the key line, pages of six rows and the page line,
// size tags, the shortened address, the order of its controls in each catalogue state, focus
// brackets and no click highlight.

#include "menu/llm_picker.h"

#include <gtest/gtest.h>

#include "canvas_probe.h"

namespace vesk::menu {
namespace {

using probe::near;

// Builds picker views, draws them on CPU-only canvases and checks the text, button numbers and
// positions that result. Expected places and text sizes come from llm_picker_layout, which takes
// the title as an argument, so a test must pass the title of the mode it draws. Button numbers are
// compared as whole ordered lists, so a control that is added, dropped or moved in the
// registration order fails the test. The catalogue state decides which controls follow the five
// fixed ones at the head of the list.
constexpr Rgba FIELD_TEXT{0.8f, 0.95f, 1.0f, 1.0f};
constexpr Rgba FRAME_BLUE{0.22f, 0.55f, 0.75f, 0.85f};
constexpr Rgba FOCUS_GREEN{0.3f, 1.0f, 0.45f, 0.9f};

// Even indices are free models and sizes rise by 1000 from 8000, so neighbouring entries differ in
// both fields.
std::vector<PickerModel> models(size_t n) {
    std::vector<PickerModel> out;
    for (size_t i = 0; i < n; ++i) out.push_back({"vendor/model-" + std::to_string(i), 8000 + i * 1000, i % 2 == 0});
    return out;
}

// The identity filter: entry i names model i, as if no search had narrowed the list.
std::vector<size_t> all(size_t n) {
    std::vector<size_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = i;
    return out;
}

// Draws with 0.0 while the tests compute their layouts at 1.0, so the two must give the same sizes
// for the comparisons to hold.
UiCanvas picker(const LlmPickerView& v, uint32_t w = 1280, uint32_t h = 720) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_llm_picker(c, w, h, 0.0f, v);
    return c;
}

TEST(LlmPicker, TitleByMode) {
    EXPECT_EQ(picker_title(2, 0), "OPENAI-МОДЕЛЬ ПРОТИВ КОМАНДИРА");
    EXPECT_EQ(picker_title(4, 0), "БЕНЧ: МОДЕЛЬ СТОРОНЫ 1 ИЗ 2");
    EXPECT_EQ(picker_title(4, 1), "БЕНЧ: МОДЕЛЬ СТОРОНЫ 2 ИЗ 2");
    EXPECT_EQ(picker_title(3, 0), "ИГРОК ПРОТИВ OPENAI-МОДЕЛИ");
    // The second argument matters for mode 4 alone among these cases; mode 0 falls back to the
    // same title as mode 3.
    EXPECT_EQ(picker_title(0, 1), "ИГРОК ПРОТИВ OPENAI-МОДЕЛИ");
    const UiCanvas c = picker({.mode = 2});
    const PickerLayout l = llm_picker_layout(1280, 720, 1.0f, picker_title(2, 0));
    EXPECT_TRUE(probe::has_text(c, "OPENAI-МОДЕЛЬ ПРОТИВ КОМАНДИРА", l.pt, {0.35f, 0.85f, 1.0f, 1.0f}));
}

TEST(LlmPicker, KeyLine) {
    const PickerLayout l = llm_picker_layout(1280, 720, 1.0f, picker_title(3, 0));
    EXPECT_TRUE(probe::has_text(picker({}), "КЛЮЧ: НАЖМИ И ВВЕДИ / ВСТАВЬ", l.u, FIELD_TEXT));
    EXPECT_TRUE(probe::has_text(picker({.masked_key = "sk-or-v1...abcd"}), "КЛЮЧ: sk-or-v1...abcd", l.u, FIELD_TEXT));
}

TEST(LlmPicker, SevenModelsOnTwoPages) {
    const auto list = models(7);
    const auto filtered = all(7);
    const PickerLayout l = llm_picker_layout(1280, 720, 1.0f, picker_title(3, 0));
    const LlmPickerView page0{.catalogue = PickerCatalogue::Loaded, .models = list, .filtered = filtered};
    const UiCanvas c0 = picker(page0);
    // Six rows take 88 to 93, followed by the page buttons. Row numbers belong to places on the
    // page, not to models, so the seventh model gets 88 again on the next page.
    EXPECT_EQ(probe::button_numbers(c0), (std::vector<int>{81, 80, 82, 83, 84, 88, 89, 90, 91, 92, 93, 86, 87, 94, 79}));
    // Each row takes 12.5u, so six rows push the page buttons down by 75u and a single row by
    // 12.5u. They follow the rows actually drawn, not a fixed six-row block.
    EXPECT_TRUE(near(probe::button(c0, UiButton::LlmPrev)->y0, l.y3 + 75 * l.u, 1e-2f));
    EXPECT_TRUE(probe::has_text(c0, "СТР 1 ИЗ 2 (7 МОДЕЛЕЙ)", 0.9f * l.u, FRAME_BLUE));
    LlmPickerView page1 = page0;
    page1.page = 1;
    const UiCanvas c1 = picker(page1);
    EXPECT_EQ(probe::button_numbers(c1), (std::vector<int>{81, 80, 82, 83, 84, 88, 86, 87, 94, 79}));
    EXPECT_TRUE(near(probe::button(c1, UiButton::LlmRow0)->y0, l.y3, 1e-3f));
    EXPECT_TRUE(near(probe::button(c1, UiButton::LlmPrev)->y0, l.y3 + 12.5f * l.u, 1e-2f));
    EXPECT_TRUE(probe::has_text(c1, "VENDOR/MODEL-6", l.u, {0.85f, 0.97f, 1.0f, 1.0f}));
    // Past the last page: no rows, the last page shown as current.
    LlmPickerView page5 = page0;
    page5.page = 5;
    EXPECT_TRUE(probe::has_text(picker(page5), "СТР 2 ИЗ 2 (7 МОДЕЛЕЙ)", 0.9f * l.u, FRAME_BLUE));
}

TEST(LlmPicker, EmptyListShowsPageOneOfOne) {
    const PickerLayout l = llm_picker_layout(1280, 720, 1.0f, picker_title(3, 0));
    const UiCanvas c = picker({.catalogue = PickerCatalogue::Loaded});
    // Dividing no models into pages gives zero, so the count is held at one. With no rows above
    // them, the page buttons start right at y3.
    EXPECT_TRUE(probe::has_text(c, "СТР 1 ИЗ 1 (0 МОДЕЛЕЙ)", 0.9f * l.u, FRAME_BLUE));
    EXPECT_TRUE(near(probe::button(c, UiButton::LlmPrev)->y0, l.y3, 1e-3f));
}

TEST(LlmPicker, SizeTags) {
    // Sizes are divided by 1000 and truncated: 999 gives 0, and 131072 gives 131 rather than the
    // 128 that a divisor of 1024 would give.
    EXPECT_EQ(picker_size_tag({"a", 999, false}), "0K");
    EXPECT_EQ(picker_size_tag({"a", 131072, true}), "FREE 131K");
}

TEST(LlmPicker, AddressWholeOrItsTail) {
    const PickerLayout l = llm_picker_layout(1280, 720, 1.0f, picker_title(3, 0));
    const size_t N = l.N;
    // Keeps the unsigned subtractions below from wrapping and leaves the longer address enough
    // characters for its three marked ones.
    ASSERT_GT(N, 10u);
    const std::string whole(N - 5, 'a');
    // The prefix takes 5 characters, so an address of N - 5 fills the line exactly and is kept
    // whole.
    EXPECT_EQ(picker_url_line(whole, N), "URL: " + std::string(N - 5, 'A'));
    std::string longer(N - 4, 'b');
    longer[0] = 'x';
    longer[1] = 'y';
    longer[2] = 'z';
    const std::string shown = picker_url_line(longer, N);
    // One character too many costs three, since the two dots need room as well: 5 + 2 + (N - 7) =
    // N. The x, y and z at the head must be gone, which proves that the tail is what stays.
    EXPECT_EQ(shown, "URL: .." + std::string(N - 7, 'B'));
    EXPECT_EQ(shown.size(), N);
    // A limit shorter than the prefix and dots leaves an empty tail; N - 7 must not wrap around in
    // unsigned arithmetic.
    EXPECT_EQ(picker_url_line("abc", 3), "URL: ..");
}

TEST(LlmPicker, FailedCatalogueOffersRetry) {
    const UiCanvas c = picker({.catalogue = PickerCatalogue::Failed, .error = "timeout"});
    // Button 85 stands where a loaded catalogue would have its rows and page buttons. While
    // loading, neither appears, but the fixed controls stay usable.
    EXPECT_EQ(probe::button_numbers(c), (std::vector<int>{81, 80, 82, 83, 84, 85, 94, 79}));
    const PickerLayout l = llm_picker_layout(1280, 720, 1.0f, picker_title(3, 0));
    EXPECT_TRUE(probe::has_text(c, "ОШИБКА КАТАЛОГА: TIMEOUT", 0.9f * l.u, {1.0f, 0.58f, 0.22f, 1.0f}));
    const UiCanvas pending = picker({});
    EXPECT_EQ(probe::button_numbers(pending), (std::vector<int>{81, 80, 82, 83, 84, 94, 79}));
    EXPECT_TRUE(probe::has_text(pending, "ЗАГРУЖАЮ КАТАЛОГ МОДЕЛЕЙ...", l.u, FRAME_BLUE));
}

TEST(LlmPicker, FocusBracketsAndNoHighlight) {
    const auto brackets = [](const UiCanvas& c) { return probe::count_of(c, FOCUS_GREEN); };
    // Each of the three fields gets eight bracket rectangles when focused. Any other value, such
    // as 3 or 200, means no field is focused and must not mark one.
    for (uint8_t f = 0; f < 3; ++f) EXPECT_EQ(brackets(picker({.focus = f})), 8u) << int(f);
    EXPECT_EQ(brackets(picker({.focus = 3})), 0u);
    EXPECT_EQ(brackets(picker({.focus = 200})), 0u);
    const auto key = probe::button(picker({.focus = 0}), UiButton::LlmFocusKey);
    const auto first = probe::first_of(picker({.focus = 0}), FOCUS_GREEN);
    EXPECT_TRUE(near(first->x0, key->x0) && near(first->y0, key->y0));

    UiCanvas c = UiCanvas::cpu_only();
    c.click(UiButton::LlmStart);
    draw_llm_picker(c, 1280, 720, 0.0f, {});
    // 0.4 is the alpha of the press highlight on standard buttons, so no rectangle may carry it,
    // whatever its colour.
    for (const auto& r : probe::rects(c)) EXPECT_NE(r.color[3], 0.4f);
}

TEST(LlmPicker, ZeroWindowIsLaidOutAsOnePixel) {
    const UiCanvas c = picker({}, 0, 0);
    EXPECT_EQ(c.width, 1.0f);
    EXPECT_EQ(c.buttons.size(), 7u);
}

}  // namespace
}  // namespace vesk::menu

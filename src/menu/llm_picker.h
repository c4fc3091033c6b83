#pragma once
// The language-model picker page: API key, service address and search fields, the model
// catalogue as pages of six rows, start and back. It draws what it is given and registers its
// buttons without the click highlight; the picker's state and presses live in the app.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/ui_canvas.h"

namespace vesk::menu {

// One catalogue entry as the picker shows it.
struct PickerModel {
    std::string id;
    uint64_t context = 0;  // tokens
    bool free = false;
};

enum class PickerCatalogue : uint8_t { Pending, Loaded, Failed };

struct LlmPickerView {
    uint8_t mode = 3;        // 2 model against the commander, 4 bench, else player against a model
    uint8_t bench_side = 0;  // mode 4: 0 while side 1's model is chosen
    std::string_view masked_key{};
    std::string_view base_url{};
    uint8_t focus = 0;  // 0 key, 1 address, 2 search, else none
    std::string_view search{};
    bool free_filter = false;
    PickerCatalogue catalogue = PickerCatalogue::Pending;
    std::span<const PickerModel> models{};  // the loaded list
    std::string_view error{};               // the failed fetch's text
    std::span<const size_t> filtered{};     // positions in `models`, in list order
    uint64_t page = 0;
    std::optional<uint64_t> selected{};  // a position in `filtered`
    std::string_view status{};
};

struct PickerLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f;
    float pt = 0.0f;  // title glyph
    float P = 0.0f, x0 = 0.0f, y0 = 0.0f;
    float u = 0.0f, F = 0.0f;
    size_t N = 0;  // characters a full-width line holds
    float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f;
};
PickerLayout llm_picker_layout(uint32_t width, uint32_t height, float ui_scale, std::string_view title);

std::string_view picker_title(uint8_t mode, uint8_t bench_side);
// "URL: {}": the address whole when it fits, else ".." and its tail; upper case.
std::string picker_url_line(std::string_view url, size_t N);
// "FREE {}K" or "{}K" with the context in whole thousands.
std::string picker_size_tag(const PickerModel& model);

void draw_llm_picker(UiCanvas& c, uint32_t width, uint32_t height, float t, const LlmPickerView& in);

}  // namespace vesk::menu

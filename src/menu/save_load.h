#pragma once
// The save/load screen (ten slots, export, import, grant and back) and the import browser.
// Both open the canvas; what they show comes in from the application state each frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "menu/ui_canvas.h"

namespace vesk::menu {

// A saved slot as the list shows it.
struct SlotLabel {
    std::string name;
    uint64_t tick = 0;
};

struct SaveLoadView {
    uint8_t mode = 0;  // 1 save, 0 load
    // Slot 0 first; an empty entry is an empty slot. Only the first ten are drawn.
    std::span<const std::optional<SlotLabel>> slots{};
    std::string_view name{};       // typed save name, save mode only
    std::string_view folder_line{};  // "СОХРАНЕНИЯ: {}"
    bool shared_folder = false;
    bool grant_access = false;
    std::string_view status_line{};
};

struct SaveLoadLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f, D = 0.0f;
    float AH = 0.0f;  // bottom buttons' height
    float tp = 0.0f, ty = 0.0f;
    float NW = 0.0f, NH = 0.0f, name_y = 0.0f;  // name box (save mode)
    // The name line's pixel size, fitted to the box; when the placeholder's hint would leave it
    // below the font's floor, the hint is a line of its own under the box (hint_q above 0).
    float nq = 0.0f, hint_q = 0.0f, hint_y = 0.0f;
    float LT = 0.0f, LB = 0.0f;                 // list top and bottom
    float B0 = 0.0f, Yg = 0.0f, Ya = 0.0f, qi = 0.0f, Yi = 0.0f, qs = 0.0f, Ys = 0.0f;
    float SH = 0.0f, SW = 0.0f, pitch = 0.0f;  // slot rows
    float aw = 0.0f;                            // action button width
};
SaveLoadLayout save_load_layout(uint32_t width, uint32_t height, float ui_scale, const SaveLoadView& v);

// "{} · {}  ({} МИН ИГРЫ)" or "{} · ПУСТОЙ СЛОТ", numbered from 1.
std::string slot_label(int slot, const std::optional<SlotLabel>& entry);
inline constexpr std::string_view NAME_PLACEHOLDER = "ИМЯ: <АВТО — ДАТА И ВРЕМЯ>";
inline constexpr std::string_view NAME_HINT = "(ПК: НАБЕРИ С КЛАВИАТУРЫ)";
// "ИМЯ: {}_" or the placeholder of an automatic name with its hint.
std::string name_line(std::string_view typed);

void draw_save_load(UiCanvas& c, uint32_t width, uint32_t height, float t, const SaveLoadView& v);

struct BrowseRow {
    std::string_view name;
    bool folder = false;
};

struct ImportBrowserLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f, D = 0.0f, AH = 0.0f;
    float tp = 0.0f, ty = 0.0f, qp = 0.0f;
    float LT = 0.0f, LB = 0.0f, B0 = 0.0f, Yu = 0.0f, qm = 0.0f, Ym = 0.0f;
    float RH = 0.0f, RW = 0.0f, pitch = 0.0f;
    size_t rows = 1;  // rows that fit, at least one
};
ImportBrowserLayout import_browser_layout(uint32_t width, uint32_t height, float ui_scale, std::string_view place,
                                          std::string_view status_line);

// place: the listed folder as text, empty at the start places.
void draw_import_browser(UiCanvas& c, uint32_t width, uint32_t height, float t, std::string_view place,
                         std::span<const BrowseRow> entries, std::string_view status_line);

}  // namespace vesk::menu

#pragma once
// Small widgets of the in-game HUD: a side's resource entries and the strip that shows them,
// and the labelled tile button of the selection panel.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/font.h"
#include "menu/ui_canvas.h"

namespace vesk::hud {

// One side's totals as the frame hands them to the HUD.
struct SideSummary {
    std::string name{};
    float energy = 0.0f;
    float metal = 0.0f;
    float regolith = 0.0f;
    float water = 0.0f;
    float power_balance = 0.0f;
    uint32_t units = 0;
};

// One entry of a resource strip: the number, its mini icon and the number's colour.
struct HudStat {
    uint32_t value = 0;
    uint8_t icon = 0;
    Rgba color{};
};

struct StatRowStyle {
    float icon_size = 0.0f;
    float icon_gap = 0.0f;
    float digit_px = 0.0f;
    float spacing = 0.0f;
    float pad = 0.0f;
    float row_top = 0.0f;
    float row_height = 0.0f;
    Rgba accent_own{0.3f, 0.7f, 0.95f, 0.85f};
    Rgba accent_other{0.95f, 0.45f, 0.4f, 0.85f};
    float line = 0.0f;
    float label_px = 0.0f;
};

// Energy, regolith, metal, water (only when above 0) and units, in that order.
std::vector<HudStat> side_stat_entries(const SideSummary& side, bool own);
// The strip at x with one icon and number per entry and the caption under it; its width.
float draw_number_row(const StatRowStyle& style, UiCanvas& c, const std::vector<HudStat>& entries, float x,
                      std::string_view caption, bool own);
// The least height of a tile button in which a label of two lines at the font's floor stands
// inside the 2 px borders, the lines a dot apart (and half a pixel clear of each border).
inline constexpr float TILE_BUTTON_MIN_HEIGHT = 15.0f * menu::LABEL_FLOOR_P + 5.0f;
// A framed tile with a centred label (two lines or shrunk when too wide), registered as `id`.
void draw_tile_button(UiCanvas& c, float x, float y, float w, float h, std::string_view label, UiButton id,
                      const Rgba& accent, float min_px);
// The byte index of the space nearest to the character position `target` (the first on a tie).
std::optional<size_t> nearest_space(std::string_view text, size_t target);

}  // namespace vesk::hud

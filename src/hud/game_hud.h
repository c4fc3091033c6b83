#pragma once
// The in-game HUD, rebuilt into the canvas every playing frame: corner controls (HUD toggle,
// debug spawn, menu, clear selection), the build catalogue and the view toggle column.

#include <cstdint>
#include <optional>
#include <string>

#include "hud/screen_markers.h"
#include "hud/selection_panel.h"
#include "hud/widgets.h"
#include "menu/ui_canvas.h"

namespace vesk::hud {

struct HudInputs {
    SideSummary player{};
    SideSummary opponent{};
    bool network_match = false;
    uint32_t ping_ms = 0;
    uint8_t follow_state = 2;        // 0 off, 1 on, 2 unavailable (camera above 600 m)
    uint8_t first_person_state = 0;  // 0 available, 1 active, 2 unavailable
    bool bubbles_shown = true;
    bool bars_shown = true;
    bool has_selection = false;  // a selection panel is shown: the clear-selection button
    // The selected object's panel and the frame's projected markers.
    std::optional<SelectionPanel> panel{};
    ScreenMarkers markers{};
};

// Sizes every section shares, from the window and the UI scale.
struct HudMetrics {
    float W = 1.0f;
    float H = 1.0f;
    float S = 1.0f;
    float b = 0.0f;  // corner button
    float m = 0.0f;  // margin
    float B = 0.0f;  // base size of the bottom controls
};
HudMetrics hud_metrics(uint32_t width, uint32_t height, float ui_scale);

void draw_game_hud(UiCanvas& c, uint32_t width, uint32_t height, const HudInputs& in);

// Sections, in the order the HUD draws them (the markers, the resource readouts and the
// selection panel have files of their own).
void draw_corner_controls(UiCanvas& c, const HudMetrics& k, bool has_selection);
void draw_build_catalogue(UiCanvas& c, const HudMetrics& k);
void draw_view_toggles(UiCanvas& c, const HudMetrics& k, const HudInputs& in);

// "40М", "60М 40Р": the kind's metal and regolith costs that are above 0.
std::string cost_text(uint8_t kind);
// The catalogue colour of a building kind.
Rgba kind_color(uint8_t kind);

}  // namespace vesk::hud

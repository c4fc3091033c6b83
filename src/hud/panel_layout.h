#pragma once
// The selection panel at the right edge: sizes from the window, the fitting that shrinks the
// text unit, then drops description lines, then shrinks the buttons, and the drawing with
// whole rows cut where they would run into the bottom part.

#include <string>
#include <vector>

#include "hud/game_hud.h"
#include "hud/selection_panel.h"

namespace vesk::hud {

struct PanelLayout {
    float P = 0.0f;   // panel width
    float p = 0.0f;   // inner margin
    float IW = 0.0f;  // inner width
    float u = 0.0f;   // text unit after fitting
    float u0 = 0.0f;  // text unit before fitting
    float a = 0.0f;   // row height
    float t = 0.0f;   // description pixel size
    float hb = 0.0f;  // button height
    float hb0 = 0.0f; // button height before fitting
    float g = 0.0f;   // gap of the bottom part
    float F = 0.0f;   // free height
    float T = 0.0f;   // top part
    float Q = 0.0f;   // bottom part
    float Hp = 0.0f;  // panel height asked for
    float x0 = 0.0f;
    float y0 = 0.0f;
    float h = 0.0f;   // panel height drawn
    float L = 0.0f;   // content above the bottom part ends here
    bool fitted = false;
    std::vector<std::string> lines;  // description lines kept
};

PanelLayout panel_layout(const SelectionPanel& panel, const HudMetrics& k, float ui_scale);
// The panel's width; at least 227 px where the window allows, so that a row's label and value
// still fit side by side at the font's floor.
float panel_width(const HudMetrics& k, float ui_scale);
// The panel's height of the top part for a text unit and a number of description lines.
float panel_top_height(const SelectionPanel& panel, float p, float u, size_t lines);
// The bottom part: stepper rows and action rows, plus one gap when there is any.
float panel_bottom_height(const SelectionPanel& panel, float u, float hb, float g);
// "5/0": the gauge's value and maximum as whole numbers.
std::string gauge_text(float value, float max);
// Gauge icon by the gauge's name: containers and regolith 0, fluids 6, else metal 1.
uint8_t gauge_icon(std::string_view name);

void draw_selection_panel(UiCanvas& c, const HudMetrics& k, const SelectionPanel& panel);

}  // namespace vesk::hud

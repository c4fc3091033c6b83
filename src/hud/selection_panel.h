#pragma once
// What the selection panel shows, as the info panel builder describes it each frame: title,
// description, sections of two-column lines, fill gauges, counter rows with "-" and "+" and
// action buttons. A plain value; the HUD lays it out and drops it after drawing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menu/ui_canvas.h"

namespace vesk::hud {

struct PanelLine {
    std::string label{};
    std::string value{};
    Rgba colour{};
    std::optional<uint8_t> icon{};  // mini-icon kind beside the line
};

struct PanelSection {
    std::string title{};
    std::vector<PanelLine> rows{};
};

struct PanelGauge {
    std::string label{};
    Rgba colour{};  // the fill's alpha is the fourth value
    float value = 0.0f;
    float max = 0.0f;
};

// A counter row; a missing minus hides both buttons, a missing plus only "+".
struct PanelStepper {
    std::string label{};
    std::string value{};
    Rgba colour{};
    std::optional<UiButton> minus{};
    std::optional<UiButton> plus{};
};

struct PanelButton {
    std::string label{};
    UiButton button{};
    Rgba colour{};
};

struct SelectionPanel {
    std::string title{};
    std::string description{};
    std::vector<PanelSection> sections{};
    std::string gauges_heading{};
    std::vector<PanelGauge> gauges{};
    std::vector<PanelStepper> steppers{};
    std::vector<PanelButton> actions{};
    Rgba accent{};
    uint8_t icon = 0;  // 3 units, 4 building, 5 deposit
};

}  // namespace vesk::hud

#pragma once
// The screen-space records the frame projects from the world for the strategic HUD: the
// selected object's marker, the unpowered buildings, the headquarters and the arrival labels.
// The projections fill them; the hand-over maps them onto the HUD's markers.

#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace vesk::app {

struct EntityMarker {
    std::string label{};  // always empty; dropped before the HUD
    glm::vec2 pixel{0.0f};
    std::array<float, 4> colour{};
};

struct EtaLabel {
    glm::vec2 pixel{0.0f};
    std::string text{};
};

struct SelectionMarker {
    bool present = false;
    glm::vec2 pixel{0.0f};  // the selected building's or deposit's centre
    float radius_px = 0.0f;
    std::array<float, 4> colour{};
};

struct PowerMarker {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
};

// One frame's projections.
struct HudProjections {
    SelectionMarker selection{};
    std::vector<PowerMarker> power{};
    std::vector<EntityMarker> headquarters{};
    std::vector<EtaLabel> eta{};
};

}  // namespace vesk::app

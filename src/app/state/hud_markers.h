#pragma once
// The screen-space records a playing frame projects from the globe for the HUD to draw: the
// selected object's ring, unpowered-building markers, ETA labels and headquarters pins. The
// HUD maps them onto its own records; nothing here draws.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace vesk {

// A pin at a pixel position; the label is always empty and is dropped before the HUD.
struct EntityMarker {
    std::string label;
    glm::vec2 pixel{0.0f};
    glm::vec4 colour{0.0f};
};

struct EtaLabel {
    glm::vec2 pixel{0.0f};
    std::string text;
};

struct SelectionMarker {
    bool present = false;
    glm::vec2 pixel{0.0f};  // centre
    float radius_px = 0.0f;
    glm::vec4 colour{0.0f};
};

struct PowerMarker {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
};

// One frame's projections, as the strategic HUD takes them.
struct HudProjections {
    SelectionMarker selection{};
    std::vector<PowerMarker> power{};
    std::vector<EntityMarker> headquarters{};
    std::vector<EtaLabel> eta{};
};

inline constexpr glm::vec4 SELECTION_OWN_COLOUR{0.35f, 0.85f, 1.0f, 1.0f};
inline constexpr glm::vec4 SELECTION_OTHER_COLOUR{1.0f, 0.45f, 0.38f, 1.0f};
inline constexpr std::array<glm::vec4, 2> HEADQUARTERS_COLOURS{glm::vec4{0.97f, 0.98f, 1.0f, 0.98f},
                                                               glm::vec4{0.05f, 0.05f, 0.07f, 0.96f}};

}  // namespace vesk

#pragma once
// Markers the frame has projected to screen pixels, drawn under every HUD control: the
// selection reticle, crosses over unpowered buildings, headquarters pins and hopper labels.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menu/ui_canvas.h"

namespace vesk::hud {

struct ScreenReticle {
    uint32_t shown = 0;  // drawn only when 1
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;  // half-side of the bracketed square
    Rgba colour{};
};

struct CrossMarker {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;  // side of the square the cross fills
};

struct PinMarker {
    float x = 0.0f;
    float y = 0.0f;
    std::array<float, 3> rgb{};
    float a = 1.0f;
};

struct HopperLabel {
    float x = 0.0f;
    float y = 0.0f;
    std::string text{};
};

struct ScreenMarkers {
    ScreenReticle reticle{};
    std::vector<CrossMarker> crosses{};
    std::vector<PinMarker> pins{};
    std::vector<HopperLabel> labels{};
};

// The box of a label: left, top, width, height, pixel size, margin and line thickness.
struct LabelBox {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float q = 0.0f;
    float p = 0.0f;
    float e = 0.0f;
};
LabelBox label_box(const HopperLabel& label, float W, float H);

void draw_reticle(UiCanvas& c, const ScreenReticle& r);
void draw_pin(UiCanvas& c, const PinMarker& pin);
void draw_hopper_label(UiCanvas& c, const HopperLabel& label, float W, float H);
void draw_screen_markers(UiCanvas& c, float W, float H, const ScreenMarkers& markers);

}  // namespace vesk::hud

#pragma once
// The cockpit overlay's sections, drawn by draw_hopper_cockpit in this order.

#include <algorithm>

#include "menu/cockpit.h"

namespace vesk::menu::cockpit {

inline constexpr Rgba EDGE{0.28f, 0.68f, 0.78f, 0.62f};
inline constexpr Rgba TITLE{0.84f, 0.97f, 1.0f, 1.0f};
inline constexpr Rgba LINK{0.48f, 1.0f, 0.7f, 1.0f};
inline constexpr Rgba CAPTION{0.42f, 0.9f, 1.0f, 0.94f};

// min(hi, max(lo, v)): bounds may cross on tiny windows.
inline float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// Title and underline of a console panel; returns the top of its content.
float panel_head(UiCanvas& c, const CockpitLayout& l, float x, float w, const char* title);

void draw_pitch_box(UiCanvas& c, const CockpitLayout& l, float pitch);
void draw_horizon(UiCanvas& c, const CockpitLayout& l, float pitch);
void draw_reticle(UiCanvas& c, const CockpitLayout& l);
void draw_throttle_scale(UiCanvas& c, const CockpitLayout& l, float throttle);
void draw_flight_panel(UiCanvas& c, const CockpitLayout& l, const CockpitInputs& in);
void draw_engine_panel(UiCanvas& c, const CockpitLayout& l, const CockpitInputs& in);
void draw_control_panel(UiCanvas& c, const CockpitLayout& l, const CockpitInputs& in);
void draw_touch_controls(UiCanvas& c, const CockpitLayout& l, const CockpitInputs& in);

}  // namespace vesk::menu::cockpit

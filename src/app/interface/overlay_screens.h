#pragma once
// The overlay a playing frame draws outside the strategic HUD: the first-person overlay in
// place of the HUD. (The match-end screen is one of the frame's banners, app/frame/frame_notices.h.)

#include <optional>

#include "app/app_state.h"
#include "menu/fp_overlay.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// The avatar's health as a fraction; 0 when its index is not in the snapshot.
float avatar_health(const WorldSnapshot& snap, uint32_t avatar);

// The touch move stick's start and current point in window pixels while it is held.
std::optional<menu::StickDrag> move_stick_pixels(const AppState& s);
// First person without a cockpit: the overlay opens the canvas (the cockpit's is in
// app/frame/hud_step.cpp).
void draw_view_overlays(AppState& s, const WorldSnapshot& snap);

}  // namespace vesk::app

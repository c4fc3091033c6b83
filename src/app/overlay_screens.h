#pragma once
// The overlay a playing frame draws outside the strategic HUD: the first-person overlay in
// place of the HUD. (The match-end screen is one of the frame's banners, app/frame_notices.h.)

#include "app/app_state.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// The avatar's health as a fraction; 0 when its index is not in the snapshot.
float avatar_health(const WorldSnapshot& snap, uint32_t avatar);

// First person without a cockpit: the overlay opens the canvas. The cockpit's overlay waits
// for the cockpit's own state (hopper, camera, holds) from the input work.
void draw_view_overlays(AppState& s, const WorldSnapshot& snap);

}  // namespace vesk::app

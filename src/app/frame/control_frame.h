#pragma once
// Step 10 of a playing frame in the strategic view: camera follow, the order lines the
// marker renderer draws and the selection frame the overlay shows.

#include "app/app_state.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// The side whose order lines and arrival labels are shown (none for a spectator of AIs or
// a language model on side 0).
std::optional<uint8_t> shown_order_side(const AppState& s);
void follow_selection(AppState& s, const WorldSnapshot& snap);
void refresh_order_lines(AppState& s, const WorldSnapshot& snap);
void refresh_selection_frame(AppState& s);
// The status message ages once a frame: in the HUD step of first-person and cockpit frames
// (their overlay draws it), in the notice line of the strategic view.
void age_status_in_hud(AppState& s, float dt);
void age_status_in_notices(AppState& s, float dt);
// The whole step: view control, follow, order lines, selection frame and the build-site grid.
void control_frame(AppState& s, const WorldSnapshot& snap, float dt);

}  // namespace vesk::app

#pragma once
// The frame's screen projections for the HUD: the selected object's ring and the markers of
// unpowered buildings (the headquarters pins and arrival labels are AppState members).

#include <vector>

#include "app/app_state.h"
#include "app/hud/hud_projections.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// The main camera's projection onto the window.
ScreenProjection screen_projection(const AppState& s);
// The ring of the selected building, else of the selected deposit; absent without terrain.
SelectionMarker selection_marker_of(const AppState& s);
// One marker per operational building without power that lies in front of the camera.
std::vector<PowerMarker> power_markers(const AppState& s);

}  // namespace vesk::app

#pragma once
// The player's factories' rally routes, which the marker renderer draws. The route search is
// the expensive part, so the routes are rebuilt only when the list of (factory, rally point)
// pairs or the building count changes.

#include <vector>

#include "app/app_state.h"

namespace vesk::app {

// The numbers that identify the rally set: (normal, rally) of every operational own
// TessFactory with a rally point, in list order, then (building count, 0, 0, 0, 0, 0).
std::vector<double> rally_pairs_of(const std::vector<Building>& buildings);
// Rebuilds `rally_routes` from `frame_buildings` when the rally set changed.
void refresh_rally_routes(AppState& s);

}  // namespace vesk::app

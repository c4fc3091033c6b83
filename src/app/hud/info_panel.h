#pragma once
// The contents of the selection panel: one building, one deposit or the selected walking
// units, as `AppState::info_panel` builds them each frame.

#include <cstdint>

#include "hud/selection_panel.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// Whose panel it is: the side the player holds, whether a network match runs.
struct PanelViewer {
    uint8_t side = 0;
    bool network_match = false;
};

hud::SelectionPanel deposit_panel(const Deposit& d);
hud::SelectionPanel unit_panel(uint64_t selected_count);
// `frame_buildings` is the frame's list the record belongs to (it counts the warehouses that
// widen a Fabricator's conveyor).
hud::SelectionPanel building_panel(const Building& b, const std::vector<Building>& frame_buildings,
                                   const WorldSnapshot& snap, const PanelViewer& viewer);

}  // namespace vesk::app

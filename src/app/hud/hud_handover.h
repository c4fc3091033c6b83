#pragma once
// What a playing frame hands the HUD: both sides' labels and totals (the player's first) and
// the states of the view toggles.

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/state/hud_markers.h"
#include "hud/game_hud.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// A side's totals: metal, regolith and water are at least what its operational headquarters
// and warehouses hold (feed_a, store, feed_b, each counted from 0).
hud::SideSummary side_summary(const WorldSnapshot& snap, uint8_t side, std::string name);
// First person is unavailable in a network match and while the player has no live unit; the
// status-window and bar toggles show whether their renderers are hidden.
hud::HudInputs hud_inputs(const AppState& s, const WorldSnapshot& snap);
// The frame's projections as the HUD draws them: the selection marker as the reticle, a cross
// per unpowered building, a pin per headquarters, a label per arrival time.
hud::ScreenMarkers screen_markers(const HudProjections& proj);
// The strategic view's interface of a playing frame: the HUD drawn first into the canvas,
// with the readouts shown unless the HUD is collapsed, the selected object's panel and the
// projected markers.
void draw_strategic_hud(AppState& s, const WorldSnapshot& snap, const HudProjections& proj = {});

}  // namespace vesk::app

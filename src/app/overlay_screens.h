#pragma once
// The overlays a playing frame draws outside the strategic HUD: the first-person overlay in
// place of the HUD, and the match-end overlay after whatever the frame's interface drew.

#include <optional>
#include <string>

#include "app/app_state.h"
#include "menu/fp_overlay.h"
#include "net_match/driver.h"
#include "simulation/snapshot.h"

namespace vesk::app {

struct MatchEndLine {
    std::string text;
    bool positive = false;
};

// The result line of an ended network match, else, while our own link holds, the notice that
// the opponent lost its link; none otherwise (a lost link of our own has a dialog of its own).
std::optional<MatchEndLine> match_end_line(const net_match::NetSession& net);
// The avatar's health as a fraction; 0 when its index is not in the snapshot.
float avatar_health(const WorldSnapshot& snap, uint32_t avatar);

// The touch move stick's start and current point in window pixels while it is held.
std::optional<menu::StickDrag> move_stick_pixels(const AppState& s);
// First person without a cockpit: the overlay opens the canvas (the cockpit's is in
// app/hud_step.cpp).
void draw_view_overlays(AppState& s, const WorldSnapshot& snap);
void draw_match_end_overlay(AppState& s);

}  // namespace vesk::app

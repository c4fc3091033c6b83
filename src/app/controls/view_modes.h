#pragma once
// First person and the hopper cockpit: their entries and exits and the interface presses that
// reach them (the modes' records are in app/state/view_mode.h). The per-frame camera flights and controls are in
// app/controls/view_control.cpp.

#include <cstdint>

#include "app/state/view_mode.h"
#include "command/origin.h"
#include "command/ui_button.h"

namespace vesk {

struct AppState;

namespace app {

void set_cursor_capture(AppState& s, bool on);
void enter_first_person(AppState& s);
void exit_first_person(AppState& s);
void enter_cockpit(AppState& s, const CommandOrigin& origin);
void exit_cockpit(AppState& s, const CommandOrigin& origin);
// The dispatcher's cases of the mode buttons (toggle, fire, exit, cockpit, views, auto-level).
void view_mode_press(AppState& s, UiButton id, const CommandOrigin& origin);
// UiValue of the throttle slider: in a seated or entering cockpit the throttle and a HopperCtl.
void throttle_value(AppState& s, float value, const CommandOrigin& origin);

}  // namespace app
}  // namespace vesk

#pragma once
// Keyboard and wheel input of the window: screenshot keys, the three menu text fields, Escape
// (the press of the menu or back control in front) and the key table of the first-person and
// cockpit modes. Commands carry the origin Pc.

#include "app/app_state.h"
#include "input/key_codes.h"

namespace vesk::app {

void on_key(AppState& s, const KeyEvent& event);

// The wheel's vertical step in lines (pixel deltas divided by 50 by the caller).
void on_wheel(AppState& s, float lines);

}  // namespace vesk::app

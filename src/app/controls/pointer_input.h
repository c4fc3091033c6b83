#pragma once
// Mouse buttons, cursor moves and touch points of the window, routed to camera and build
// commands or to the click and gesture machinery. Mouse commands carry the origin Pc, touch
// commands Mobile.

#include "app/app_state.h"
#include "input/window_event.h"

namespace vesk::app {

void on_mouse_button(AppState& s, const window_ev::MouseInput& e);
void on_cursor_moved(AppState& s, const window_ev::CursorMoved& e);
void on_touch(AppState& s, const window_ev::Touch& e);
// Drags scroll the open cockpit help list; a tap on its button closes it.
void touch_list_scroll(AppState& s, window_ev::TouchPhase phase, glm::vec2 p);
// Once per frame: a single still touch held past the long-press time starts a rectangle and
// ends the pan.
void check_long_press(AppState& s, TouchInstant now);

}  // namespace vesk::app

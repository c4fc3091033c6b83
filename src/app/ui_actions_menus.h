#pragma once
// Presses of the menu screens (storage question, settings, saves): called by the interface
// dispatcher for the kinds it does not act on itself.

#include "app/app_state.h"

namespace vesk::app {

// True when the press was one of the menu screens' kinds.
bool apply_menu_screen_action(AppState& app, UiButton id);

}  // namespace vesk::app

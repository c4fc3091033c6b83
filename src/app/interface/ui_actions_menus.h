#pragma once
// Presses of the menu screens (storage question, saves, import): called by the interface
// dispatcher for the kinds it does not act on itself.

#include "app/app_state.h"

namespace vesk::app {

// True when the press was one of the menu screens' kinds.
bool apply_menu_screen_action(AppState& app, UiButton id);

// True when the press was one of the settings screen's kinds (app/interface/ui_actions_settings.cpp).
bool apply_settings_action(AppState& app, UiButton id);

// Drains the simulation thread's save outcomes; a failed save becomes the alert, for 3.5 s
// after a menu save and 2.5 s after an autosave. Called every frame.
void show_save_results(AppState& app);

}  // namespace vesk::app

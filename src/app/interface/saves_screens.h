#pragma once
// The menu frame's calls of the save/load screen, the import browser and the settings screen
// with what the application state holds for them.

#include <string>
#include <string_view>

#include "app/app_state.h"

namespace vesk::app {

// Reads every slot's header afresh, so the list shows what is on disk this frame.
void draw_save_load_screen(AppState& s);
void draw_import_browser_screen(AppState& s);
// The settings screen's pack line: the open pack's name in upper case, else a prompt to choose
// a folder, which says the chosen one did not open when a folder is stored.
std::string pack_status_line(const AppState& s);
// The settings screen with the state's record, its open tab and the pack folders offered.
void draw_settings_screen(AppState& s);
// The same screen with its own pack status line.
void draw_settings_screen_with(AppState& s, std::string_view pack_status);

}  // namespace vesk::app

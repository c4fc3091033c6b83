#pragma once
// The menu frame's calls of the save/load screen and the import browser with what the
// application state holds for them.

#include "app/app_state.h"

namespace vesk::app {

// Reads every slot's header afresh, so the list shows what is on disk this frame.
void draw_save_load_screen(AppState& s);
void draw_import_browser_screen(AppState& s);

}  // namespace vesk::app

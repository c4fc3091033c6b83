/*
 * Tests the open flags from the topmost screen downwards, so a page lying over another wins while
 * the lower one's flag stays set.
 */
#include "app/controls/front_screen.h"
#include "app/state/saves_menu_state.h"

namespace vesk::app {

MenuScreen menu_screen(const AppState& s) {
    if (s.storage_question_open) return MenuScreen::StorageQuestion;
    if (s.lobby_open) return MenuScreen::Lobby;
    if (s.llm_picker_open) return MenuScreen::Picker;
    if (s.modes_open) return MenuScreen::Modes;
    if (s.url_screen_open) return MenuScreen::SaveUrl;
    if (s.saves_menu->place != BrowsePlace::Closed) return MenuScreen::ImportBrowser;
    // Other mode values mean that no save page is open.
    if (s.save_menu_mode == 0 || s.save_menu_mode == 1) return MenuScreen::SaveLoad;
    if (s.settings_open) return MenuScreen::Settings;
    if (s.terrain) return MenuScreen::Pause;
    return MenuScreen::Main;
}

}  // namespace vesk::app

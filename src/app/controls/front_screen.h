#pragma once
// Which menu screen is in front when screens are open over one another: the one the menu frame
// draws, and the only one whose text field takes the keys.

#include <cstdint>

#include "app/app_state.h"

namespace vesk::app {

enum class MenuScreen : uint8_t {
    StorageQuestion,
    Lobby,
    Picker,
    Modes,
    SaveUrl,
    ImportBrowser,
    SaveLoad,
    Settings,
    Pause,
    Main
};

// The first screen whose flag is set, in order of precedence.
MenuScreen menu_screen(const AppState& s);

}  // namespace vesk::app

#pragma once
// What the save/load screen, the import browser and the save-by-link screen show between
// frames; only the interface dispatcher changes it.

#include <filesystem>
#include <string>
#include <vector>

#include "savegame/browse.h"

namespace vesk {

enum class BrowsePlace : uint8_t { Closed, StartPlaces, Folder };

struct SavesMenuState {
    // Result of the last export or import, shown under the slots.
    std::string status_line;
    // "СОХРАНЕНИЯ: {}" with the saves folder, forward slashes only.
    std::string folder_line;
    BrowsePlace place = BrowsePlace::Closed;
    std::filesystem::path folder;  // the listed folder while place is Folder
    std::vector<savegame::BrowseEntry> entries;
    // The frame's second timed message box beside the alert.
    std::string notice_message;
    float notice_timer = 0.0f;
};

}  // namespace vesk

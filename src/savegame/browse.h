#pragma once
// The import browser's folders: the places to start from and the listing of one folder.

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::savegame {

struct BrowseRoot {
    std::string label;
    std::filesystem::path path;
};

struct BrowseEntry {
    std::string name;  // valid UTF-8
    std::filesystem::path path;
    bool is_folder = false;
};

// "ПАМЯТЬ ПРИЛОЖЕНИЯ", "ПАПКА ИГРЫ", "ДОМАШНЯЯ ПАПКА", "ЗАГРУЗКИ", each where it applies.
std::vector<BrowseRoot> browse_roots();

// Folders first, then ".sav" files, each group by name after Unicode lower-casing; names
// equal that way keep the folder's own order. Entries whose name starts with "." are hidden.
// Real folders are offered, and files that are regular or symbolic links to a regular file;
// FIFOs, devices, links to anything else and links to folders are not.
std::vector<BrowseEntry> list_dir(const std::filesystem::path& folder);

}  // namespace vesk::savegame

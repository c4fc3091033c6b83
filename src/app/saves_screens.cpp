/*
 * Gathers what the save/load screen and the import browser show from AppState and the save slots,
 * then passes it to the menu drawing functions. The lists are rebuilt on each call; only the
 * folder line is kept in the state between frames.
 */
#include "app/saves_screens.h"

#include <array>
#include <optional>
#include <vector>

#include "app/ui_actions_menus.h"
#include "menu/save_load.h"
#include "savegame/slots.h"
#include "settings/settings.h"

namespace vesk::app {

void draw_save_load_screen(AppState& s) {
    std::array<std::optional<menu::SlotLabel>, savegame::SLOT_COUNT> slots;
    const auto headers = savegame::slot_list();
    // Slots without a header stay empty. The index is shared with the array above, so the header
    // list must not exceed SLOT_COUNT.
    for (size_t i = 0; i < headers.size(); ++i)
        if (headers[i]) slots[i] = menu::SlotLabel{headers[i]->name, headers[i]->tick};
    // Filled in only while empty, so the folder is not looked up again each frame.
    if (s.saves_menu.folder_line.empty()) show_saves_folder(s);
    const menu::SaveLoadView view{.mode = s.save_menu_mode,
                                  .slots = slots,
                                  .name = s.save_name,
                                  .folder_line = s.saves_menu.folder_line,
                                  .shared_folder = settings::files_access() == settings::FILES_ACCESS_ALLOWED,
                                  .grant_access = s.menu_test_grant,
                                  .status_line = s.saves_menu.status_line};
    menu::draw_save_load(s.ui, s.gpu.config.width, s.gpu.config.height, s.menu_time, view);
}

void draw_import_browser_screen(AppState& s) {
    std::vector<menu::BrowseRow> rows;
    rows.reserve(s.saves_menu.entries.size());
    // Rows keep the order of entries, so a row index is also an index into the state's list.
    for (const savegame::BrowseEntry& e : s.saves_menu.entries) rows.push_back({e.name, e.is_folder});
    const std::string place =
        s.saves_menu.place == BrowsePlace::Folder ? s.saves_menu.folder.generic_string() : std::string();
    menu::draw_import_browser(s.ui, s.gpu.config.width, s.gpu.config.height, s.menu_time, place, rows,
                              s.saves_menu.status_line);
}

}  // namespace vesk::app

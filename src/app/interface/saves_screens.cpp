/*
 * Gathers what the save/load, import browser and settings screens show and hands each a view built
 * for this call. Browser rows and the status lines of the first two screens come from the saves
 * menu state, while the settings values come from the settings record. The ordinary settings path
 * works out its pack line first and then shares the drawing with the variant that is given one.
 */
#include "app/interface/saves_screens.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/interface/ui_actions_menus.h"
#include "app/state/saves_menu_state.h"
#include "menu/choices.h"
#include "menu/save_load.h"
#include "menu/settings_screen.h"
#include "menu/upper_case.h"
#include "menu/utf8.h"
#include "savegame/slots.h"
#include "settings/settings.h"
#include "map_pack/pack.h"

namespace vesk::app {

void draw_save_load_screen(AppState& s) {
    std::array<std::optional<menu::SlotLabel>, savegame::SLOT_COUNT> slots;
    const auto headers = savegame::slot_list();
    // A slot without a header stays empty, so a label's index is still its slot number. The list
    // must not be longer than SLOT_COUNT, the size of the array.
    for (size_t i = 0; i < headers.size(); ++i)
        if (headers[i]) slots[i] = menu::SlotLabel{headers[i]->name, headers[i]->tick};
    // Asked for only while the line is empty; a line already there is kept from frame to frame.
    if (s.saves_menu->folder_line.empty()) s.show_saves_folder();
    const menu::SaveLoadView view{.mode = s.save_menu_mode,
                                  .slots = slots,
                                  .name = s.save_name,
                                  .folder_line = s.saves_menu->folder_line,
                                  .shared_folder = settings::files_access() == settings::FILES_ACCESS_ALLOWED,
                                  .grant_access = s.menu_test_grant,
                                  .status_line = s.saves_menu->status_line};
    menu::draw_save_load(s.ui, s.gpu.config.width, s.gpu.config.height, s.menu_time, view);
}

void draw_import_browser_screen(AppState& s) {
    std::vector<menu::BrowseRow> rows;
    rows.reserve(s.saves_menu->entries.size());
    for (const savegame::BrowseEntry& e : s.saves_menu->entries) rows.push_back({e.name, e.is_folder});
    const std::string place =
        s.saves_menu->place == BrowsePlace::Folder ? s.saves_menu->folder.generic_string() : std::string();
    menu::draw_import_browser(s.ui, s.gpu.config.width, s.gpu.config.height, s.menu_time, place, rows,
                              s.saves_menu->status_line);
}

std::string pack_status_line(const AppState& s) {
    if (s.pack) {
        std::string name;
        // `next_char` advances `i` by a whole character, which is why the loop has no step of its
        // own. A two-byte UTF-8 letter is thus upper-cased as one.
        for (size_t i = 0; i < s.pack->stem.size();) name += menu::upper(menu::next_char(s.pack->stem, i));
        return fmt::format("ПАК ОТКРЫТ: {}", name);
    }
    // Reached only without an open pack. A missing path and an empty one both count as nothing
    // chosen.
    if (!s.settings.pack_path || s.settings.pack_path->empty()) return "ВЫБЕРИ ПАПКУ ПАКА ИЗ СПИСКА";
    return "ПАК НЕ ОТКРЫЛСЯ — ВЫБЕРИ ПАПКУ ИЗ СПИСКА";
}

// The status string is a temporary that lasts until this call returns, so the callee may view it
// but must not keep the view.
void draw_settings_screen(AppState& s) { draw_settings_screen_with(s, pack_status_line(s)); }

void draw_settings_screen_with(AppState& s, std::string_view status) {
    const settings::Settings& set = s.settings;
    // `choices` and `packs` both live until the draw call, so the rows can refer to their paths.
    const auto choices = menu::choices_with_current(s.settings_screen.pack_candidates, set.pack_path);
    std::vector<menu::PackChoice> packs;
    for (const auto& [path, current] : choices) packs.push_back({path, current});
    const menu::SettingsView view{.quality = static_cast<uint8_t>(set.quality ? 1 : 0),
                                  .pack_status = status,
                                  .packs = packs,
                                  .grant_access = false,
                                  .vsync = set.vsync,
                                  .tab = s.settings_screen.tab,
                                  .longpress_ms = set.longpress_ms,
                                  .pan_inertia_near = set.pan_inertia_near,
                                  .music_vol = set.music_vol,
                                  .wind_vol = set.wind_vol,
                                  .steps_vol = set.steps_vol,
                                  .fx_vol = set.fx_vol,
                                  .tilt_buildings = set.tilt_buildings,
                                  .shadows = set.shadows,
                                  .render_scale = set.render_scale};
    menu::draw_settings(s.ui, s.gpu.config.width, s.gpu.config.height, s.menu_time, view);
}

}  // namespace vesk::app

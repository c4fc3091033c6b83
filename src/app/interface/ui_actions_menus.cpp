// The menu screens' presses: the storage question, the save/load screen, export, the import
// browser and the save-by-link screen. Like every press they arrive through the interface
// dispatcher. Names and links come from outside: log lines carry them printable only.

#include "app/interface/ui_actions_menus.h"

#include <algorithm>

#include "app/controls/clipboard.h"
#include "app/remote/net_frame.h"
#include "app/state/saves_menu_state.h"
#include "core/log.h"
#include "files/text.h"
#include "savegame/slots.h"
#include "savegame/transfer.h"
#include "settings/settings.h"
#include "sim_thread/sim_thread.h"

namespace vesk::app {

namespace {

// Also the length of the alert for a failed menu save, so a failure stays up as long as the
// success message it replaces.
constexpr float SAVED_ALERT_S = 3.5f;
constexpr float AUTOSAVE_FAILED_ALERT_S = 2.5f;
constexpr float LOAD_FAILED_ALERT_S = 2.5f;
constexpr std::string_view ALL_SLOTS_TAKEN = "ВСЕ 10 СЛОТОВ ЗАНЯТЫ — ОСВОБОДИ ОДИН";

log::Target& ui_actions_menus_lg() { return log::target("vesk"); }

void answer_storage_question(AppState& app, bool allowed) {
    settings::set_files_access(allowed);
    app.storage_question_open = false;
    // Storing the answer moves no save files.
    if (allowed) ui_actions_menus_lg().info("СОХРАНЕНИЯ: доступ разрешён, перенесено слотов: {}", 0);
    else ui_actions_menus_lg().info("СОХРАНЕНИЯ: игрок отказал — работаем во внутренней памяти игры");
}

// There is one message and one timer: a later alert overwrites the earlier text and restarts the
// time.
void alert(AppState& app, std::string text, float seconds) {
    app.status_message = std::move(text);
    app.status_timer = seconds;
}

// Logging comes first because the move leaves the string's content unspecified. The log gets the
// printable form, the screen the line as given.
void set_status(AppState& app, std::string line) {
    ui_actions_menus_lg().info("{}", savegame::printable(line));
    app.saves_menu->status_line = std::move(line);
}

void save_into(AppState& app, int slot) {
    // In a network match or without a simulation thread the press does nothing and the screen
    // stays in save mode. The thread is dereferenced just below, so this check must stay first.
    if (network_match(app) || !app.sim_thread) return;
    const uint64_t tick = app.sim_thread->snapshot().tick;
    // Trimming before the empty test makes a name of spaces only count as no name, and the default
    // built from the tick is used.
    std::string name(savegame::trim_unicode_space(app.save_name));
    if (name.empty()) name = savegame::default_name(tick);
    app.sim_thread->request_save(static_cast<uint64_t>(slot), std::move(name), app.camera.focus,
                                 app.camera.distance);
    app.show_saves_folder();
    // Shown when the request is sent; the file is written later by a save thread.
    alert(app, fmt::format("ИГРА СОХРАНЕНА В СЛОТ {}", slot + 1), SAVED_ALERT_S);
    // Mode 2 is neither saving (1) nor loading (0), so a second slot press does nothing until one
    // of the two menus is opened again.
    app.save_menu_mode = 2;
}

// The slot is read before the running world is touched: an empty or damaged save raises the alert
// and leaves the current game as it was.
void load_from(AppState& app, int slot) {
    auto loaded = savegame::load_slot(slot);
    if (!loaded) {
        ui_actions_menus_lg().warn("слот {}: {}", slot, savegame::printable(loaded.error().to_string()));
        alert(app, fmt::format("СЛОТ {} ПУСТ ИЛИ ПОВРЕЖДЁН", slot + 1), LOAD_FAILED_ALERT_S);
        return;
    }
    if (app.terrain || app.sim_thread || app.sim) app.return_to_main_menu();
    // The save has to be in pending_load before start_world runs, the same order as the start-up
    // loads use.
    app.pending_load = std::move(*loaded);
    app.save_menu_mode = 2;
    app.start_world(true);
    // Messages wait for playing frames: an old one would greet the loaded game.
    forget_timed_messages(app);
    app.playing = true;
}

// The roots are entered as folders, so pressing one goes through browse_item into list_folder like
// an ordinary directory.
void list_start_places(AppState& app) {
    app.saves_menu->place = BrowsePlace::StartPlaces;
    app.saves_menu->folder.clear();
    app.saves_menu->entries.clear();
    for (savegame::BrowseRoot& root : savegame::browse_roots())
        app.saves_menu->entries.push_back({std::move(root.label), std::move(root.path), true});
}

// The entries are replaced before the folder is stored, so the argument must not refer into either
// of them; callers pass a copy or a temporary.
void list_folder(AppState& app, const std::filesystem::path& folder) {
    app.saves_menu->entries = savegame::list_dir(folder);
    app.saves_menu->place = BrowsePlace::Folder;
    app.saves_menu->folder = folder;
}

void close_browser(AppState& app) {
    app.saves_menu->place = BrowsePlace::Closed;
    app.saves_menu->folder.clear();
    app.saves_menu->entries.clear();
}

// The outcome goes to the status line and the browser closes in all three cases: imported, failed,
// or no free slot. Slot numbers are zero-based inside, so slot 3 is shown as 4.
void import_file(AppState& app, const std::filesystem::path& path) {
    if (const std::optional<int> slot = savegame::first_free_slot()) {
        auto name = savegame::import_from_file(*slot, path);
        if (name) set_status(app, fmt::format("ИМПОРТ: «{}» → СЛОТ {}", savegame::printable(*name), *slot + 1));
        else set_status(app, fmt::format("ИМПОРТ НЕ УДАЛСЯ: {}", name.error().to_string()));
    } else {
        set_status(app, std::string(ALL_SLOTS_TAKEN));
    }
    close_browser(app);
}

// The link screen closes after a failure too. The typed link stays in import_url until the screen
// is opened again, which clears it.
void import_link(AppState& app) {
    if (const std::optional<int> slot = savegame::first_free_slot()) {
        const std::string link(savegame::trim_unicode_space(app.import_url));
        auto name = savegame::import_from_url(*slot, link);
        if (name) set_status(app, fmt::format("ЗАГРУЖЕНО: «{}» → СЛОТ {}", savegame::printable(*name), *slot + 1));
        else set_status(app, fmt::format("ССЫЛКА НЕ ОТКРЫЛАСЬ: {}", name.error().to_string()));
    } else {
        set_status(app, std::string(ALL_SLOTS_TAKEN));
    }
    app.url_screen_open = false;
}

void browse_item(AppState& app, size_t row) {
    // The row comes from the pressed button and may lie past the end of a shorter list; such a
    // press is ignored.
    if (row >= app.saves_menu->entries.size()) return;
    // Copied, not referenced: list_folder replaces the entries while the path is still in use.
    const savegame::BrowseEntry entry = app.saves_menu->entries[row];
    if (entry.is_folder) list_folder(app, entry.path);
    else import_file(app, entry.path);
}

void browse_up(AppState& app) {
    const std::filesystem::path& here = app.saves_menu->folder;
    // A root directory is its own parent, so the last comparison stops the climb there. From /a/b
    // the presses lead to /a, then /, then the start places. With no folder open the start places
    // are listed at once.
    if (app.saves_menu->place == BrowsePlace::Folder && here.has_parent_path() && here.parent_path() != here) {
        list_folder(app, here.parent_path());
        return;
    }
    list_start_places(app);
}

void export_all(AppState& app) {
    auto done = savegame::export_slots();
    if (done) set_status(app, fmt::format("ЭКСПОРТ: {} ФАЙЛ(ОВ) → {}", done->count, done->folder.string()));
    else set_status(app, fmt::format("ЭКСПОРТ НЕ УДАЛСЯ: {}", done.error().to_string()));
}

// The clipboard text replaces the whole field instead of being added to it; without text the field
// keeps what it had.
void paste_link(AppState& app) {
    const std::optional<std::string> text = clipboard_text();
    if (!text) return;
    app.import_url = std::string(savegame::trim_unicode_space(*text));
}

}  // namespace

// Successful results are dropped, because save_into announced the save when it sent the request.
// If several saves failed in one batch, the last one's alert is what remains.
void show_save_results(AppState& app) {
    if (!app.sim_thread) return;
    for (const sim_thread::SaveResult& r : app.sim_thread->take_save_results()) {
        if (!r.error) continue;
        // The log counts slots from 0; the player from 1.
        alert(app, fmt::format("СОХРАНЕНИЕ слота {} не удалось: {}", r.slot + 1, savegame::printable(*r.error)),
              r.asker == sim_thread::SaveAsker::Menu ? SAVED_ALERT_S : AUTOSAVE_FAILED_ALERT_S);
    }
}

// True means the press was recognised, not that something changed: an out-of-range slot is still
// consumed. Unknown kinds go on to the settings screen, whose answer is returned.
bool apply_menu_screen_action(AppState& app, UiButton id) {
    using K = UiButtonKind;
    switch (id.kind) {
        case K::FilesAllowYes: answer_storage_question(app, true); return true;
        case K::FilesAllowNo: answer_storage_question(app, false); return true;

        case K::SaveMenuOpen:
            // Each opening starts with an empty name, so saving without typing gives the default
            // name.
            app.save_name.clear();
            app.save_menu_mode = 1;
            app.show_saves_folder();
            return true;
        case K::LoadMenuOpen:
            app.save_menu_mode = 0;
            app.show_saves_folder();
            return true;
        case K::SaveLoadBack:
            app.save_menu_mode = 2;
            app.saves_menu->status_line.clear();
            return true;
        case K::SaveLoadSlot:
            if (id.index >= savegame::SLOT_COUNT) return true;
            // The same slot buttons serve both screens, and save_menu_mode alone decides whether a
            // press writes or reads.
            if (app.save_menu_mode == 1) save_into(app, id.index);
            else if (app.save_menu_mode == 0) load_from(app, id.index);
            return true;

        case K::SaveExportAll: export_all(app); return true;
        case K::SaveImportBrowse:
            list_start_places(app);
            app.saves_menu->status_line.clear();
            return true;
        case K::BrowseItem: browse_item(app, id.index); return true;
        case K::BrowseUp: browse_up(app); return true;
        // One cancel serves both the file browser and the link screen, so it closes both whichever
        // is open.
        case K::BrowseCancel:
            close_browser(app);
            app.url_screen_open = false;
            return true;
        case K::SaveImportUrl:
            app.url_screen_open = true;
            app.import_url.clear();
            app.saves_menu->status_line.clear();
            return true;
        case K::UrlPaste: paste_link(app); return true;
        case K::UrlConfirm: import_link(app); return true;
        default: return apply_settings_action(app, id);
    }
}

}  // namespace vesk::app

namespace vesk {

void AppState::show_saves_folder() {
    std::string folder = savegame::saves_dir_display();
    // Only this local text is changed, so the line reads with forward slashes on every platform.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    saves_menu->folder_line = fmt::format("СОХРАНЕНИЯ: {}", folder);
}

}  // namespace vesk

/*
 * Puts the menu into the state of one named screen, draws that screen with sample content and
 * captures it from an offscreen target. set_menu_shot_state must run first: it sets the same
 * AppState fields that menu_shot_screen later reads to choose the screen, and returns the MenuShot
 * that carries the sample catalogue to the drawing step. run_menu_shot then updates the sky, fills
 * and uploads the canvas, records the pass and captures the result.
 */
#include "app/shots/shot_menu.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "app/app_state.h"
#include "app/interface/llm_picker_screen.h"
#include "app/frame/menu_frame.h"
#include "app/interface/saves_screens.h"
#include "app/shots/shot_switches.h"
#include "app/shots/shot_target.h"
#include "app/state/saves_menu_state.h"
#include "core/env.h"
#include "core/log.h"
#include "map_pack/pack_candidates.h"
#include "menu/main_menu.h"
#include "menu/save_load.h"
#include "menu/save_url.h"
#include "menu/storage_question.h"
#include "savegame/slots.h"
#include "sky/sky.h"

namespace vesk::app {
namespace {

constexpr uint64_t SAMPLE_CONTEXT = 256'000;
// The subtraction from the sample context is unsigned, so an index may not exceed 25: entry 25
// gets 256,000 − 250,000 = 6,000, while entry 26 would wrap round.
constexpr uint64_t SAMPLE_CONTEXT_STEP = 10'000;

// The candidate list is built from the stored pack path before the screen is drawn. The tabs 0 to
// 3 are general, audio, controls and experimental, following the values in set_menu_shot_state.
void open_settings(AppState& s, uint8_t tab) {
    s.settings_screen.pack_candidates = settings::pack_candidates(s.settings.pack_path);
    s.settings_open = true;
    s.settings_screen.tab = tab;
}

// Uses the error code form, which reports a failure without throwing; the caller then gets an
// empty path.
std::filesystem::path working_folder() {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : here;
}

// The far camera's sky: the fixed sun, both moons hidden, the camera's own vertical.
void menu_shot_sky(AppState& s) {
    if (!s.sky) return;
    const sky::SkyBodies bodies{.sun = {0.4f, 0.5f, 0.77f, 0.003054326f},
                                .phobos = {0.0f, 1.0f, 0.0f, 0.0f},
                                .deimos = {0.0f, 1.0f, 0.0f, 0.0f},
                                .focus_up = glm::vec4(glm::vec3(s.menu_camera.focus), 0.0f),
                                .depression = 0.0f};
    // A failed update is logged and the shot continues, since the sky is only the backdrop.
    if (auto r = s.sky->update(s.gpu.queue, s.menu_camera, s.surface_aspect(), 0.0f, bodies); !r)
        log::target("vesk").error("sky: {}", r.error().to_string());
}

void draw_saves_screen(AppState& s, const MenuShot& shot) {
    std::array<std::optional<menu::SlotLabel>, savegame::SLOT_COUNT> slots;
    const auto headers = savegame::slot_list();
    // A slot without a header stays empty in the view. The array is indexed by the header's
    // position, so slot_list may not return more than SLOT_COUNT entries.
    for (size_t i = 0; i < headers.size(); ++i)
        if (headers[i]) slots[i] = menu::SlotLabel{headers[i]->name, headers[i]->tick};
    // The environment's value goes before the one stored in the shot, so the message can differ
    // from the value that opened the screen when the two disagree.
    const SavesMessage message = saves_message(env::get("VESK_MENU").value_or(shot.value), savegame::saves_dir_display());
    const menu::SaveLoadView view{.mode = s.save_menu_mode,
                                  .slots = slots,
                                  .name = {},
                                  .folder_line = message.text,
                                  .shared_folder = !message.warning,
                                  .grant_access = false,
                                  .status_line = s.saves_menu->status_line};
    menu::draw_save_load(s.ui, s.gpu.config.width, s.gpu.config.height, s.menu_time, view);
}

}  // namespace

// The range is half open, so first equal to end gives an empty list. With 0 and 14, entry 0 is
// free and takes images, entry 1 is neither, entry 2 is only free and entry 3 only takes images.
// Each id contains "nemo", which is also the sample search text.
std::vector<llm_link::ModelEntry> sample_model_catalog(uint64_t first, uint64_t end) {
    std::vector<llm_link::ModelEntry> out;
    for (uint64_t i = first; i < end; ++i)
        out.push_back({.id = fmt::format("vendor-{}/nemo-model-{}-very-long-name-for-clipping{}", i, i,
                                         i % 2 == 0 ? ":free" : ""),
                       .context_length = SAMPLE_CONTEXT - SAMPLE_CONTEXT_STEP * i,
                       .free = i % 2 == 0,
                       .image_input = i % 3 == 0});
    return out;
}

std::vector<savegame::BrowseEntry> browser_start_entries(const std::vector<savegame::BrowseRoot>& roots,
                                                         const std::filesystem::path& folder) {
    // Without start places the result is a real directory listing, so the picture then depends on
    // where the program was started.
    if (roots.empty()) return savegame::list_dir(folder);
    std::vector<savegame::BrowseEntry> out;
    for (const savegame::BrowseRoot& r : roots) out.push_back({r.label, r.path, true});
    return out;
}

SavesMessage saves_message(std::string_view menu_value, std::string_view saves_folder) {
    if (menu_value == "saves_warn") return {std::string(SAVES_ACCESS_WARNING), true};
    return {fmt::format("СОХРАНЕНИЯ: {}", saves_folder), false};
}

// Each branch sets only the fields its own screen needs and clears none. It therefore expects a
// menu with no other screen open, because a flag left set could win in menu_shot_screen.
MenuShot set_menu_shot_state(AppState& s, std::string_view value) {
    MenuShot shot{std::string(value), nullptr};
    if (value == "llm") {
        s.llm_picker_open = true;
        s.llm_picker.mode = PICKER_MODE_PLAYER_VS_LLM;
        s.llm_key = SAMPLE_LLM_KEY;
        s.llm_search = SAMPLE_MODEL_SEARCH;
        // The catalogue lives in the shot and not in AppState, so the MenuShot has to be kept
        // until the screen is drawn. For other values it stays null.
        shot.catalog = std::make_shared<llm_link::ModelCatalog>();
        shot.catalog->set(sample_model_catalog(0, SAMPLE_MODEL_COUNT));
        s.llm_picker.selection = SAMPLE_MODEL_SELECTED;
    } else if (value == "url") {
        // The mode is set as well as the flag, as if the address screen had been opened from the
        // save menu; menu_shot_screen tests the flag first.
        s.save_menu_mode = 0;
        s.url_screen_open = true;
        s.import_url = SAMPLE_SAVE_ADDRESS;
    } else if (value == "modes") {
        s.modes_open = true;
    } else if (value == "files") {
        s.storage_question_open = true;
    } else if (value == "saves" || value == "saves_warn") {
        s.save_menu_mode = 1;
    } else if (value == "browse") {
        s.save_menu_mode = 0;
        s.saves_menu->place = BrowsePlace::StartPlaces;
        s.saves_menu->entries = browser_start_entries(savegame::browse_roots(), working_folder());
        s.saves_menu->status_line = BROWSE_PROMPT;
    } else if (value == "settings") {
        open_settings(s, 0);
    } else if (value == "settings_audio") {
        open_settings(s, 1);
    } else if (value == "settings_controls") {
        open_settings(s, 2);
    } else if (value == "settings_experimental") {
        open_settings(s, 3);
    }
    return shot;
}

// The order of the tests is the priority. "url" and "browse" both leave save_menu_mode at 0, so
// their own tests must come before the mode test, or the save list would be drawn in their place.
// A mode other than 0 or 1 means the save menu is closed.
MenuShotScreen menu_shot_screen(const AppState& s) {
    if (s.settings_open) return MenuShotScreen::Settings;
    if (s.llm_picker_open) return MenuShotScreen::Picker;
    if (s.modes_open) return MenuShotScreen::Modes;
    if (s.url_screen_open) return MenuShotScreen::SaveUrl;
    if (s.saves_menu->place != BrowsePlace::Closed) return MenuShotScreen::Browser;
    if (s.save_menu_mode == 0 || s.save_menu_mode == 1) return MenuShotScreen::SaveLoad;
    return s.storage_question_open ? MenuShotScreen::StorageQuestion : MenuShotScreen::Main;
}

void draw_menu_shot_screen(AppState& s, const MenuShot& shot) {
    const uint32_t w = s.gpu.config.width, h = s.gpu.config.height;
    switch (menu_shot_screen(s)) {
        case MenuShotScreen::Settings: draw_settings_screen_with(s, PACK_CHOICE_PROMPT); break;
        case MenuShotScreen::Picker: {
            // A poisoned lock cannot happen here: the catalogue's mutex is never held across a throw.
            const std::optional<llm_link::CatalogState> state =
                shot.catalog ? std::optional(shot.catalog->get()) : std::nullopt;
            // The pointer refers to the local copy of the state, which ends with this case; it is
            // null when the shot has no catalogue.
            draw_llm_picker_over(s, state ? &*state : nullptr);
            break;
        }
        case MenuShotScreen::Modes: menu::draw_modes(s.ui, w, h, s.menu_time); break;
        case MenuShotScreen::SaveUrl:
            menu::draw_save_url(s.ui, w, h, s.menu_time, s.import_url, s.saves_menu->status_line);
            break;
        case MenuShotScreen::StorageQuestion: menu::draw_storage_question(s.ui, w, h, s.menu_time); break;
        case MenuShotScreen::Main: menu::draw_main_menu(s.ui, w, h, s.menu_time); break;
        case MenuShotScreen::SaveLoad: draw_saves_screen(s, shot); break;
        case MenuShotScreen::Browser: draw_import_browser_screen(s); break;
    }
}

Result<void> run_menu_shot(AppState& s, const MenuShot& shot, const std::string& path) {
    const uint32_t w = s.gpu.config.width, h = s.gpu.config.height;
    auto target = ShotTarget::create(s.gpu.device, "cap-menu", w, h, s.gpu.config.format);
    if (!target) return std::unexpected(target.error());
    menu_shot_sky(s);
    // Set before the screen is drawn, because the layout depends on it.
    s.ui.ui_scale = shot_ui_scale(env::get("VESK_UISCALE"), s.platform.ui_scale());
    draw_menu_shot_screen(s, shot);
    // The upload has to follow the last drawing call and precede the pass that reads the canvas.
    s.ui.upload(s.gpu.queue);
    const gpu::Gpu& g = s.gpu;
    const bool msaa = g.sample_count > 1;
    // With several samples the pass draws into the multisampled target and resolves into the
    // capture texture; with one it draws into the capture texture directly.
    Result<void> result = record_menu_pass(g.device, g.queue, s.ui, msaa ? g.msaa_target.view : target->view,
                                           msaa ? target->view : gpu::TextureView{}, g.depth_target.view,
                                           s.sky ? &*s.sky : nullptr);
    // Capturing is skipped when the pass failed, but the target is released on both paths and the
    // first error is the one returned.
    if (result) result = s.capture_screenshot(target->texture, w, h, g.config.format, path);
    target->release(s.gpu.device);
    return result;
}

}  // namespace vesk::app

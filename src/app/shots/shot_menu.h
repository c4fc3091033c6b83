#pragma once
// Menu shots: VESK_MENU names one menu screen, which is opened with sample content, drawn over
// the far camera's sky and captured. No world starts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/smart_ptr.h"
#include "llm_link/catalog.h"
#include "savegame/browse.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

// Placeholders in the shapes the screens expect: a key of the service's form and the address
// of a save file, neither of them real.
inline constexpr std::string_view SAMPLE_LLM_KEY = "sk-or-v1-00000000000000000000";
inline constexpr std::string_view SAMPLE_SAVE_ADDRESS = "HTTPS://EXAMPLE.COM/SAVES/SLOT_1.SAV";
inline constexpr std::string_view SAMPLE_MODEL_SEARCH = "nemo";
inline constexpr uint64_t SAMPLE_MODEL_COUNT = 14;
inline constexpr uint64_t SAMPLE_MODEL_SELECTED = 2;
inline constexpr uint8_t PICKER_MODE_PLAYER_VS_LLM = 3;
inline constexpr std::string_view SAVES_ACCESS_WARNING =
    "СОХРАНЕНИЯ ВНУТРИ ИГРЫ: ДОСТУП К ФАЙЛАМ НЕ ВЫДАН (НАСТРОЙКИ: РАЗРЕШИТЬ ДОСТУП)";
inline constexpr std::string_view BROWSE_PROMPT = "ВЫБЕРИ ФАЙЛ .SAV — ОН ЛЯЖЕТ В ПЕРВЫЙ СВОБОДНЫЙ СЛОТ";
inline constexpr std::string_view PACK_CHOICE_PROMPT = "ВЫБЕРИ ПАПКУ ПАКА ИЗ СПИСКА";

// The screen a menu shot draws, the first that the menu state selects.
enum class MenuShotScreen : uint8_t { Settings, Picker, Modes, SaveUrl, StorageQuestion, Main, SaveLoad, Browser };

// What the shot keeps beside the application state between setting it and drawing: the
// picker's sample catalogue, in the loaded state.
struct MenuShot {
    std::string value;
    std::shared_ptr<llm_link::ModelCatalog> catalog;
};

// Entries first..end−1 of the sample catalogue: ids "vendor-{i}/nemo-model-{i}-very-long-name-
// for-clipping" (":free" after even ones), context 256,000 − 10,000·i, free when i is even,
// image input when i is a multiple of 3.
std::vector<llm_link::ModelEntry> sample_model_catalog(uint64_t first, uint64_t end);

// The browser's start places as folders, or, with none, the listing of the working folder.
std::vector<savegame::BrowseEntry> browser_start_entries(const std::vector<savegame::BrowseRoot>& roots,
                                                         const std::filesystem::path& working_folder);

// The save screen's message line: the access warning for "saves_warn", else the folder line.
struct SavesMessage {
    std::string text;
    bool warning = false;
};
SavesMessage saves_message(std::string_view menu_value, std::string_view saves_folder);

// Opens the screen the value names (exact comparison; anything else leaves the main menu).
MenuShot set_menu_shot_state(AppState& s, std::string_view value);
MenuShotScreen menu_shot_screen(const AppState& s);
// Draws the selected screen into the UI canvas at the surface's size.
void draw_menu_shot_screen(AppState& s, const MenuShot& shot);

// Sky, screen, pass "menu-pass" into "cap-menu", capture.
Result<void> run_menu_shot(AppState& s, const MenuShot& shot, const std::string& path);

}  // namespace vesk::app

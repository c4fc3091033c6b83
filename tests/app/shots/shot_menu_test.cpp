// Menu shots: the menu state each VESK_MENU value opens, the sample content and the screen drawn.

#include "app/shots/shot_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "app/app_state.h"
#include "app/state/saves_menu_state.h"
#include "llm_link/picker.h"
#include "savegame/support.h"

namespace vesk::app {
namespace {

// The screen is read back from the state alone, so this checks that the fields set for a value are
// enough to tell its screen from the others.
TEST(ShotMenu, EachValueOpensItsScreen) {
    struct Case {
        std::string value;
        MenuShotScreen screen;
    };
    const std::vector<Case> cases = {
        {"llm", MenuShotScreen::Picker},
        {"url", MenuShotScreen::SaveUrl},
        {"modes", MenuShotScreen::Modes},
        {"files", MenuShotScreen::StorageQuestion},
        {"saves", MenuShotScreen::SaveLoad},
        {"saves_warn", MenuShotScreen::SaveLoad},
        {"browse", MenuShotScreen::Browser},
        {"settings", MenuShotScreen::Settings},
        {"settings_audio", MenuShotScreen::Settings},
        {"settings_controls", MenuShotScreen::Settings},
        {"settings_experimental", MenuShotScreen::Settings},
        // Values are compared exactly: anything else is the main menu.
        {"LLM", MenuShotScreen::Main},
        {"settings_audio2", MenuShotScreen::Main},
        {" saves", MenuShotScreen::Main},
        {"", MenuShotScreen::Main},
    };
    // Declared outside the loop so that it outlives every state built in it.
    test::TempDataRoot root;
    for (const Case& c : cases) {
        // A fresh state for each value: a flag left open by an earlier case could otherwise decide
        // the screen of the next one.
        AppState s;
        set_menu_shot_state(s, c.value);
        EXPECT_EQ(menu_shot_screen(s), c.screen) << c.value;
    }
}

TEST(ShotMenu, SettingsValuesPickTheirTab) {
    const std::vector<std::pair<std::string, uint8_t>> cases = {
        {"settings", 0}, {"settings_audio", 1}, {"settings_controls", 2}, {"settings_experimental", 3}};
    for (const auto& [value, tab] : cases) {
        AppState s;
        // Starts on a different tab than the expected one (0 from 3, 1 from 2, 2 from 1, 3 from
        // 0), so a call that leaves the tab alone fails for every value, the first tab included.
        s.settings_screen.tab = 3 - tab;
        set_menu_shot_state(s, value);
        EXPECT_TRUE(s.settings_open) << value;
        EXPECT_EQ(s.settings_screen.tab, tab) << value;
    }
}

TEST(ShotMenu, SaveScreensOpenForSavingAndTheUrlScreenForLoading) {
    for (const std::string value : {"saves", "saves_warn"}) {
        AppState s;
        set_menu_shot_state(s, value);
        EXPECT_EQ(s.save_menu_mode, 1) << value;
    }
    AppState s;
    set_menu_shot_state(s, "url");
    EXPECT_EQ(s.save_menu_mode, 0);
    EXPECT_TRUE(s.url_screen_open);
    // A placeholder of 36 characters, upper case, naming a .SAV file.
    EXPECT_EQ(s.import_url.size(), 36u);
    EXPECT_TRUE(s.import_url.ends_with(".SAV"));
    // Looks for the letters a to z only; digits and punctuation pass.
    EXPECT_FALSE(std::ranges::any_of(s.import_url, [](char c) { return c >= 'a' && c <= 'z'; }));
}

TEST(ShotMenu, PickerShotHasTheSampleCatalogueAndAMaskedKey) {
    AppState s;
    // The result has to be kept: the picker's fields go into the state, but the catalogue is
    // reached through the returned shot.
    const MenuShot shot = set_menu_shot_state(s, "llm");
    EXPECT_TRUE(s.llm_picker_open);
    EXPECT_EQ(s.llm_picker.mode, 3);
    EXPECT_EQ(s.llm_search, "nemo");
    EXPECT_EQ(s.llm_picker.selection, 2u);
    // A key of the service's form, 29 characters; the picker shows 8 and 4 of them.
    EXPECT_EQ(s.llm_key.size(), 29u);
    EXPECT_TRUE(s.llm_key.starts_with("sk-or-v1-"));
    // The first 8 characters end just before the prefix's last dash, and substr(25) of 29 leaves
    // the last 4, so the masked key is 8 + 3 + 4 = 15 characters.
    EXPECT_EQ(llm_link::mask_key(s.llm_key), s.llm_key.substr(0, 8) + "..." + s.llm_key.substr(25));
    ASSERT_NE(shot.catalog, nullptr);
    // Held in a named variable because the pointer taken from it below points into this object.
    const llm_link::CatalogState state = shot.catalog->get();
    // Null when the catalogue is in another state than a loaded list, hence the assert before the
    // size is read.
    const auto* list = std::get_if<std::vector<llm_link::ModelEntry>>(&state);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 14u);
    // Other values carry no catalogue.
    AppState other;
    EXPECT_EQ(set_menu_shot_state(other, "modes").catalog, nullptr);
}

// The two arguments are a half-open range of entry numbers: (0, 14) gives entries 0 to 13.
TEST(ShotMenu, SampleCatalogueEntries) {
    const auto all = sample_model_catalog(0, 14);
    ASSERT_EQ(all.size(), 14u);
    // The checked sizes fall by 10,000 per entry: 256,000 for entry 0, 256,000 - 3 × 10,000 =
    // 226,000 for entry 3 and 256,000 - 13 × 10,000 = 126,000 for entry 13.
    const llm_link::ModelEntry first{"vendor-0/nemo-model-0-very-long-name-for-clipping:free", 256'000, true, true};
    const llm_link::ModelEntry last{"vendor-13/nemo-model-13-very-long-name-for-clipping", 126'000, false, false};
    const llm_link::ModelEntry third{"vendor-3/nemo-model-3-very-long-name-for-clipping", 226'000, false, true};
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[13], last);
    EXPECT_EQ(all[3], third);
    // Entry 2 is free but takes no images, which shows that the two flags are set independently.
    EXPECT_EQ(all[2].free, true);
    EXPECT_EQ(all[2].image_input, false);
    EXPECT_TRUE(sample_model_catalog(5, 5).empty());
    const auto tail = sample_model_catalog(12, 14);
    ASSERT_EQ(tail.size(), 2u);
    // Entries keep their own number when the range starts later: the second of (12, 14) is entry
    // 13, the same as in the full list.
    EXPECT_EQ(tail[1], last);
}

// The warning replaces the folder line completely, so the path passed in does not appear in it;
// the normal message ends with that path.
TEST(ShotMenu, SavesMessageWarnsOnlyForSavesWarn) {
    const SavesMessage warn = saves_message("saves_warn", "/data/saves");
    EXPECT_EQ(warn.text, "СОХРАНЕНИЯ ВНУТРИ ИГРЫ: ДОСТУП К ФАЙЛАМ НЕ ВЫДАН (НАСТРОЙКИ: РАЗРЕШИТЬ ДОСТУП)");
    EXPECT_TRUE(warn.warning);
    const SavesMessage plain = saves_message("saves", "/data/saves");
    EXPECT_EQ(plain.text, "СОХРАНЕНИЯ: /data/saves");
    EXPECT_FALSE(plain.warning);
}

// The folder line's colours: green for a normal message, amber for a warning.
bool has_colour(const UiCanvas& c, const Rgba& colour) {
    // Searches every rectangle on the canvas, not just the message, and compares colours exactly:
    // a shade that differs in the last bit is not found.
    return std::ranges::any_of(c.rects, [&](const RectInstance& r) { return r.color == colour; });
}

TEST(ShotMenu, SaveScreenDrawsTheMessageInItsKind) {
    test::TempDataRoot root;
    const Rgba normal{0.55f, 0.85f, 0.7f, 1.0f}, warning{1.0f, 0.78f, 0.45f, 1.0f};
    for (const std::string value : {"saves", "saves_warn"}) {
        // Set anew in each pass, so the variable and the argument given to the state name the same
        // value while the screen is built and drawn.
        env::Override menu("VESK_MENU", value);
        AppState s;
        // The canvas size is filled in by hand, before the draw call.
        s.gpu.config.width = 320;
        s.gpu.config.height = 200;
        const MenuShot shot = set_menu_shot_state(s, value);
        draw_menu_shot_screen(s, shot);
        // The count is the same for both values: the warning adds no button.
        EXPECT_EQ(s.ui.buttons.size(), 14u) << value;  // ten slots, three actions, back
        // Both colours are checked for both values, so a screen that draws the two messages at
        // once fails as well.
        EXPECT_EQ(has_colour(s.ui, warning), value == "saves_warn") << value;
        EXPECT_EQ(has_colour(s.ui, normal), value == "saves") << value;
    }
}

TEST(ShotMenu, BrowserStartsAtTheRootsOrElseTheWorkingFolder) {
    test::TempDataRoot root;
    std::filesystem::create_directories(root.path() / "inner");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // folder is listed.
    std::ofstream(root.path() / "game.sav") << "x";
    std::ofstream(root.path() / "notes.txt") << "x";
    // With no roots the working folder itself is listed: the folder comes first, then the .sav
    // file, and notes.txt is left out, so 2 of the 3 entries remain.
    const auto listed = browser_start_entries({}, root.path());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "inner");
    EXPECT_TRUE(listed[0].is_folder);
    EXPECT_EQ(listed[1].name, "game.sav");
    EXPECT_FALSE(listed[1].is_folder);

    const std::vector<savegame::BrowseRoot> roots = {{"ПАПКА ИГРЫ", "/game"}, {"ЗАГРУЗКИ", "/dl"}};
    // Once there are roots, the working folder is ignored: neither inner nor game.sav shows up.
    // Each root's label becomes the entry's name, and it counts as a folder although the test
    // creates neither path.
    const auto places = browser_start_entries(roots, root.path());
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].name, "ПАПКА ИГРЫ");
    EXPECT_EQ(places[1].path, std::filesystem::path("/dl"));
    EXPECT_TRUE(places[0].is_folder && places[1].is_folder);

    AppState s;
    set_menu_shot_state(s, "browse");
    EXPECT_EQ(s.saves_menu->place, BrowsePlace::StartPlaces);
    EXPECT_EQ(s.saves_menu->status_line, "ВЫБЕРИ ФАЙЛ .SAV — ОН ЛЯЖЕТ В ПЕРВЫЙ СВОБОДНЫЙ СЛОТ");
}

}  // namespace
}  // namespace vesk::app

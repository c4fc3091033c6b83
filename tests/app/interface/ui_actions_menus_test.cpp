// The menu screens' presses: the storage answer is stored and logged, and the pause menu leads
// back into a paused game.

#include "app/interface/ui_actions_menus.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "app/ground_points.h"
#include "app/frame/menu_frame.h"
#include "core/log.h"
#include "files/file_read.h"
#include "savegame/support.h"
#include "settings/settings.h"
#include "sim_thread/sim_thread.h"

namespace vesk {
namespace {

// Reads the settings file from disk, so a test checks what was written and not just what is held
// in memory. If the file cannot be opened the result is empty, and a find in it then fails the
// check.
std::string settings_text(const test::TempDataRoot& root) {
    std::ifstream in(root.path() / settings::SETTINGS_FILE);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MenuActions, StorageAnswersAreStoredWrittenAndLogged) {
    struct Case {
        UiButton id;
        uint8_t stored;
        std::string_view file;
        std::string_view line;
    };
    const Case cases[] = {
        {UiButton::FilesAllowYes, settings::FILES_ACCESS_ALLOWED, "\"files_access\": true",
         "СОХРАНЕНИЯ: доступ разрешён, перенесено слотов: 0"},
        {UiButton::FilesAllowNo, settings::FILES_ACCESS_REFUSED, "\"files_access\": false",
         "СОХРАНЕНИЯ: игрок отказал — работаем во внутренней памяти игры"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        // A new data root, log capture and state for each answer, so the refusal cannot pass on
        // what the acceptance left behind.
        test::TempDataRoot root;
        log::Capture cap;
        AppState s;
        s.storage_question_open = true;
        s.apply_ui_action(k.id, CommandOrigin::pc());
        EXPECT_FALSE(s.storage_question_open);
        EXPECT_EQ(settings::files_access(), k.stored);
        EXPECT_NE(settings_text(root).find(k.file), std::string::npos) << settings_text(root);
        EXPECT_TRUE(cap.contains(k.line));
    }
}

// The return value tells the caller whether the press belonged to a menu screen; a HUD press must
// come back false.
TEST(MenuActions, OtherKindsAreNotMenuScreenPresses) {
    AppState s;
    EXPECT_FALSE(app::apply_menu_screen_action(s, UiButton::HudToggle));
}

TEST(MenuActions, PauseMenuContinueResumesAPausedGame) {
    AppState s;
    // Mode 2 is the closed save screen; with mode 0 the slot list could be drawn here in place of
    // the pause menu.
    s.save_menu_mode = 2;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    Simulation sim = Simulation::create(0, 7, glm::vec3(test::SITE));
    // Taken before the move on the next line, after which sim must not be read.
    s.terrain = sim.terrain;
    s.sim_thread = sim_thread::SimThread::spawn(std::move(sim), sim_thread::WorldOrigin{});
    s.playing = true;
    s.apply_ui_action(UiButton::MenuOpen, CommandOrigin::pc());
    ASSERT_TRUE(s.sim_thread->paused());
    // The button list is checked after this draw, and the resume button has to be its first entry.
    app::draw_menu_screen(s);
    ASSERT_FALSE(s.ui.buttons.empty());
    EXPECT_EQ(s.ui.buttons[0].id, UiButton(UiButton::GameResume));
    ASSERT_TRUE(s.try_press_ui_button(UiButton::GameResume));
    EXPECT_TRUE(s.playing);
    EXPECT_FALSE(s.sim_thread->paused());
    s.sim_thread->stop();
}

}  // namespace
}  // namespace vesk

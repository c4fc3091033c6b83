/*
 * Drives menutest_step against a scripted menu and checks, for a chosen control, the clicks it
 * makes, the effect it looks for and the result line. A click goes through the ExecutingPort into
 * the FakePort's list; the port's callback then applies it to the readings and redraws the
 * controls, and the gate sees the change through the MenuHost interface. The menu must therefore
 * redraw after each change, or the gate would go by controls that are no longer there.
 */
#include "demo_gates/menutest.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "executing_port.h"

namespace vesk::demo_gates {
namespace {

using testing::ExecutingPort;
using testing::FakePort;
using K = UiButtonKind;

// The menus as the clicks change them: which controls are drawn follows the open screen.
struct ScriptedMenu final : MenuHost {
    FakePort port;
    // Built on the port above, so it must stay declared after it: members are initialised in the
    // order they are declared.
    ExecutingPort exec{port};
    MenuReadings r;
    bool settings_open = false;
    uint8_t tab = 0;
    bool answer_stored = true;  // the storage question's buttons store their answer
    // How many of the port's clicks have taken effect, so that each is applied once however often
    // apply() runs.
    size_t clicks_seen = 0;

    ScriptedMenu() {
        port.view.playing = false;
        r.render_scale = 40;
        r.scene_scale = 0.4f;
        // The callback holds this object's address, so a ScriptedMenu must stay where it was built
        // and not be copied.
        exec.execute = [this] { apply(); };
        drawn();
    }

    // Returns a copy, so a reading the gate has kept doesn't change with later clicks.
    MenuReadings read() override { return r; }
    void open_settings(uint8_t t) override {
        settings_open = true;
        tab = t;
        drawn();
    }

    void drawn() {
        // The storage question hides everything else, even open settings. Settings show controls
        // on tabs 0 and 2, and another tab falls back to the main menu's set.
        std::set<K> on;
        if (r.storage_question_open) on = {K::FilesAllowYes, K::FilesAllowNo};
        else if (settings_open && tab == 0) on = {K::SettingsRenderScaleManual, K::SettingsRenderScaleUp, K::SettingsRenderScaleAuto};
        else if (settings_open && tab == 2) on = {K::SettingsPanInertiaUp};
        else on = {K::MenuPlay, K::MenuExit, K::SettingsGrantAccess};
        port.on_screen = on;
    }

    // Gives each new click its effect and then redraws. It doesn't check whether the control was
    // on screen, so it depends on the port's list holding just the clicks that were made.
    void apply() {
        for (; clicks_seen < port.clicks.size(); ++clicks_seen) {
            switch (port.clicks[clicks_seen].kind) {
                case K::MenuPlay: r.playing = true; break;
                case K::MenuExit: r.quit = true; break;
                case K::FilesAllowYes:
                case K::FilesAllowNo:
                    r.storage_question_open = false;
                    // The question closes with either answer, but access changes only if the
                    // answer is stored. The gate has to tell these two apart.
                    if (answer_stored) r.files_access = port.clicks[clicks_seen].kind == K::FilesAllowYes ? 1 : 0;
                    break;
                case K::SettingsGrantAccess: r.files_access = 1; break;
                case K::SettingsPanInertiaUp:
                    // Steps of 10 with a ceiling of 100, so 95 goes to 100. The camera's factor
                    // follows as a fraction of one.
                    r.pan_inertia = static_cast<uint8_t>(std::min(r.pan_inertia + 10, 100));
                    r.camera_inertia = r.pan_inertia / 100.0;
                    break;
                case K::SettingsRenderScaleManual:
                    // Zero means automatic. Switching to manual starts from 60 in that case and
                    // otherwise keeps the value already set.
                    if (r.render_scale == 0) r.render_scale = 60;
                    r.scene_scale = r.render_scale / 100.0f;
                    break;
                case K::SettingsRenderScaleUp:
                    r.render_scale = r.render_scale == 0 ? 60 : static_cast<uint8_t>(std::min(r.render_scale + 10, 100));
                    r.scene_scale = r.render_scale / 100.0f;
                    break;
                case K::SettingsRenderScaleAuto:
                    r.render_scale = 0;
                    r.scene_scale = 1.0f;
                    break;
                default: break;
            }
        }
        drawn();
    }

    // Menu frames until the run ends; the number of the frame that ended it (0: none).
    uint32_t run(MenuTestGate& g, std::optional<UiButton> target, uint32_t frames = 12) {
        for (uint32_t n = 1; n <= frames; ++n) {
            menutest_step(g, target, exec, *this);
            if (port.ended) return n;
        }
        return 0;
    }
};

TEST(MenuTest, EachControlIsClickedWhereDrawnAndItsEffectChecked) {
    struct Case {
        UiButton target;
        std::function<void(ScriptedMenu&)> prepare;
        uint32_t end_frame;
        std::string line;
    };
    const auto storage_question = [](ScriptedMenu& m) {
        m.r.storage_question_open = true;
        m.drawn();
    };
    // A single click is judged in frame 3, while the controls inside settings take 4 or 5 frames.
    // Access that was already granted still counts as OK. The answer that isn't stored must fail
    // although its question closes.
    const std::vector<Case> cases = {
        {UiButton::MenuExit, nullptr, 3, "MENUTEST_RESULT MenuExit => OK"},
        {UiButton::MenuPlay, nullptr, 3, "MENUTEST_RESULT MenuPlay => OK"},
        {UiButton::FilesAllowYes, storage_question, 3, "MENUTEST_RESULT FilesAllowYes => OK"},
        {UiButton::FilesAllowNo, storage_question, 3, "MENUTEST_RESULT FilesAllowNo => OK"},
        {UiButton::SettingsGrantAccess, nullptr, 3, "MENUTEST_RESULT SettingsGrantAccess => OK"},
        {UiButton::SettingsGrantAccess, [](ScriptedMenu& m) { m.r.files_access = 1; }, 3,
         "MENUTEST_RESULT SettingsGrantAccess => OK"},
        {UiButton::SettingsPanInertiaUp, nullptr, 4, "MENUTEST_RESULT SettingsPanInertiaUp => OK"},
        {UiButton::SettingsRenderScaleAuto, nullptr, 5, "MENUTEST_RESULT SettingsRenderScaleAuto => OK"},
        {UiButton::FilesAllowNo,
         [&](ScriptedMenu& m) {
             storage_question(m);
             m.answer_stored = false;
         },
         3, "MENUTEST_RESULT FilesAllowNo => FAIL"},
        {UiButton::FilesAllowYes, nullptr, 3, "MENUTEST_RESULT FilesAllowYes => FAIL"},  // question never shown
    };
    for (const Case& c : cases) {
        ScriptedMenu menu;
        // Cases without preparation hold an empty std::function, and calling one would throw.
        if (c.prepare) c.prepare(menu);
        MenuTestGate g;
        EXPECT_EQ(menu.run(g, c.target), c.end_frame) << c.line;
        ASSERT_TRUE(menu.port.ended) << c.line;
        EXPECT_EQ(menu.port.ended->line, c.line);
        EXPECT_EQ(menu.port.ended->code, c.line.ends_with("OK") ? EXIT_OK : EXIT_FAIL) << c.line;
        EXPECT_EQ(menu.port.ended->stream, ResultStream::StdErr);
    }
}

TEST(MenuTest, InertiaFromNinetyFiveReachesTheCeiling) {
    ScriptedMenu menu;
    menu.r.pan_inertia = 95;
    MenuTestGate g;
    menu.run(g, UiButton::SettingsPanInertiaUp);
    // The first click already reaches 100 and the other two change nothing, so the expected value
    // is capped as well. The line gives 90 as the earlier value, not the 95 set above.
    EXPECT_EQ(menu.port.err, (std::vector<std::string>{"MENUTEST инерция: было 90% → стало 100% (камера 1.00), ожидалось 100%"}));
    EXPECT_EQ(menu.port.ended->code, EXIT_OK);
    EXPECT_EQ(std::count_if(menu.port.clicks.begin(), menu.port.clicks.end(),
                            [](UiButton b) { return b.kind == K::SettingsPanInertiaUp; }),
              3);
}

TEST(MenuTest, InertiaThatDoesNotReachTheCameraFails) {
    ScriptedMenu menu;
    menu.r.pan_inertia = 30;
    MenuTestGate g;
    // Replaces the menu's own callback, so it has to call apply() itself. The camera's factor is
    // put back afterwards, since apply() has just raised it with the setting.
    menu.exec.execute = [&menu] {
        menu.apply();
        menu.r.camera_inertia = 0.3;  // the setting moves, the camera keeps its factor
    };
    menu.run(g, UiButton::SettingsPanInertiaUp);
    // The setting reaches the expected 60, so the failure comes from the camera's 0.30 alone.
    EXPECT_EQ(menu.port.err, (std::vector<std::string>{"MENUTEST инерция: было 30% → стало 60% (камера 0.30), ожидалось 60%"}));
    EXPECT_EQ(menu.port.ended->line, "MENUTEST_RESULT SettingsPanInertiaUp => FAIL");
}

TEST(MenuTest, RenderScaleGoesManualThenBackToAutomatic) {
    ScriptedMenu menu;
    MenuTestGate g;
    menu.run(g, UiButton::SettingsRenderScaleAuto);
    // The menu starts at 40, which the manual click keeps, and three steps of 10 lead to 70.
    // Automatic then sets the value to 0 and the scene's scale to 1.
    EXPECT_EQ(menu.port.err,
              (std::vector<std::string>{"MENUTEST разрешение: ручной режим 70 %, rscale рендера 0.70",
                                        "MENUTEST разрешение: после «АВТО» настройка 0 %, rscale рендера 1.00, адаптив false"}));
    EXPECT_EQ(menu.port.ended->code, EXIT_OK);
}

TEST(MenuTest, NoTargetCountsFramesAndDoesNothing) {
    ScriptedMenu menu;
    MenuTestGate g;
    // Without a target the run never ends, so run() returns 0 after its 20 frames, and the frame
    // counter is the one thing that moves.
    EXPECT_EQ(menu.run(g, std::nullopt, 20), 0u);
    EXPECT_EQ(g.frames, 20u);
    EXPECT_TRUE(menu.port.clicks.empty());
    EXPECT_TRUE(menu.port.err.empty());
}

TEST(MenuTest, InertiaLineNeverShowsANegativeEarlierValue) {
    // A first argument of 5 is printed as an earlier value of 0 %, the lowest the line may show.
    EXPECT_EQ(inertia_line(5, 25, 0.25, 25), "MENUTEST инерция: было 0% → стало 25% (камера 0.25), ожидалось 25%");
}

}  // namespace
}  // namespace vesk::demo_gates

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "app/state/saves_menu_state.h"
#include "connector/port_exchange.h"
#include "core/env.h"
#include "core/log.h"
#include "core/threads.h"
#include "app/loop/app.h"
#include "app/state/placement_checks.h"
#include "menu/main_menu.h"
#include "savegame/slots.h"
#include "sim_thread/sim_thread.h"

using namespace vesk;

namespace {

class AppFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // A windowed app built by its first resume. Construction presents one black frame; the
    // software GL driver's swap keeps blocks whose stacks cannot be unwound, which the leak
    // checker would report at exit, so allocations made while building are not tracked.
    void start(App& app, EventLoop& loop) {
        {
#if defined(__SANITIZE_ADDRESS__)
            __lsan::ScopedDisabler no_leak_tracking;
#endif
            app.resumed(loop);
        }
        ASSERT_TRUE(app.state.has_value());
        ASSERT_FALSE(app.init_failed);
    }

    env::Override windowed{"VESK_FULLSCREEN", "0"};
    env::Override no_watchdog{"VESK_EXIT_AFTER", std::nullopt};
    env::Override no_scale{"VESK_RSCALE", std::nullopt};
};

size_t app_threads_named(const std::string& name) { return threads::named(threads::listed(), name); }

TEST(WindowMode, OnlyZeroOrAShotGivesAWindow) {
    struct Case {
        std::optional<std::string> value;
        bool shot;
        bool windowed;
    };
    for (const Case& c : {Case{std::nullopt, false, false}, Case{"0", false, true}, Case{"1", false, false},
                          Case{"yes", false, false}, Case{"", false, false}, Case{std::nullopt, true, true},
                          Case{"1", true, true}}) {
        env::Override v("VESK_FULLSCREEN", c.value);
        EXPECT_EQ(windowed_mode(c.shot), c.windowed) << c.value.value_or("<unset>") << " shot=" << c.shot;
    }
}

TEST_F(AppFixture, FirstResumeBuildsTheStateOnceAndAskesForAFrame) {
    App app;
    EventLoop loop;
    start(app, loop);
    EXPECT_TRUE(loop.redraw_requested);
    EXPECT_FALSE(loop.exit_requested);
    AppState& s = *app.state;
    EXPECT_EQ(s.platform.width, s.gpu.config.width);
    EXPECT_EQ(s.platform.height, s.gpu.config.height);
    EXPECT_TRUE(s.rendering_active);
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.view_mode, ViewMode::Strategic);
    EXPECT_DOUBLE_EQ(s.menu_camera.distance, 20'000'000.0);
    EXPECT_DOUBLE_EQ(s.camera.distance, 600.0);

    // A second resume before any suspend only re-creates the surface.
    const AppState* before = &*app.state;
    s.save_name = "KEPT";
    loop = {};
    app.resumed(loop);
    EXPECT_EQ(&*app.state, before);
    EXPECT_EQ(app.state->save_name, "KEPT");
    EXPECT_TRUE(loop.redraw_requested);
}

TEST_F(AppFixture, ConnectSwitchesOpenCommandPortsThatCloseWithTheState) {
    env::Override connect{"VESK_CONNECT", "0"};
    env::Override connect2{"VESK_CONNECT2", "not-a-port"};
    const threads::List before = threads::listed();
    const auto listeners = [&] { return threads::named(threads::since(before), "connect-ipc"); };
    {
        App app;
        EventLoop loop;
        start(app, loop);
        ASSERT_EQ(app.state->command_ports.size(), 1u);
        EXPECT_EQ(app.state->command_ports[0].side, 0);
        EXPECT_NE(app.state->command_ports[0].port->port(), 0);
        // The listener names itself once it runs: give it a moment on a busy machine.
        for (int i = 0; i < 500 && listeners() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(listeners(), 1u);
    }
    // Joined; the kernel may list it a moment longer.
    for (int i = 0; i < 500 && listeners() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(listeners(), 0u);
}

TEST_F(AppFixture, MinimiseStopsDrawingAndRestoreRebuildsTheSurface) {
    App app;
    EventLoop loop;
    start(app, loop);
    AppState& s = *app.state;
    const uint32_t w = s.gpu.config.width;
    const uint32_t h = s.gpu.config.height;

    log::Capture capture;
    app.suspended();
    EXPECT_FALSE(s.rendering_active);
    EXPECT_TRUE(capture.contains("Приложение свёрнуто: рендер приостановлен до возврата"));

    loop = {};
    app.about_to_wait(loop);
    app.window_event(loop, window_ev::RedrawRequested{});
    EXPECT_FALSE(loop.redraw_requested);

    // Resizes while minimised are recorded but leave the surface alone.
    app.window_event(loop, window_ev::Resized{0, 600});
    EXPECT_EQ(s.platform.width, 1u);
    EXPECT_EQ(s.platform.height, 600u);
    EXPECT_EQ(s.platform.orientation, Orientation::Portrait);
    EXPECT_EQ(s.gpu.config.width, w);

    app.resumed(loop);
    EXPECT_TRUE(s.rendering_active);
    EXPECT_EQ(s.platform.width, w);
    EXPECT_EQ(s.platform.height, h);
    EXPECT_TRUE(loop.redraw_requested);
    EXPECT_TRUE(capture.contains("Возврат в приложение: поверхность пересоздана, рендер продолжен"));
}

// The saves folder may have moved while the app was away (storage access granted elsewhere):
// the line the save screen shows is made again on every return.
TEST_F(AppFixture, ReturnShowsTheSavesFolderAgain) {
    App app;
    EventLoop loop;
    start(app, loop);
    AppState& s = *app.state;
    s.saves_menu->folder_line = "СОХРАНЕНИЯ: /where/they/were";
    app.suspended();
    app.resumed(loop);
    std::string folder = savegame::saves_dir_display();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    EXPECT_EQ(s.saves_menu->folder_line, "СОХРАНЕНИЯ: " + folder);
}

TEST_F(AppFixture, RedrawKeepsGoingUntilQuitAndCloseEndsTheLoop) {
    App app;
    EventLoop loop;
    start(app, loop);
    loop = {};
    app.about_to_wait(loop);
    EXPECT_TRUE(loop.redraw_requested);
    loop = {};
    app.window_event(loop, window_ev::RedrawRequested{});
    EXPECT_TRUE(loop.redraw_requested);
    EXPECT_FALSE(loop.exit_requested);
    app.state->quit = true;
    loop = {};
    app.window_event(loop, window_ev::RedrawRequested{});
    EXPECT_TRUE(loop.exit_requested);

    EventLoop closing;
    app.window_event(closing, window_ev::CloseRequested{});
    EXPECT_TRUE(closing.exit_requested);
}

TEST_F(AppFixture, AThousandRedrawsMakeNoGpuObjectAndLeakNoSlot) {
    App app;
    EventLoop loop;
    start(app, loop);
    const gpu::Device& device = app.state->gpu.device;
    const auto redraw = [&] {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler no_leak_tracking;  // the software driver's swap, as in start()
#endif
        loop = {};
        app.window_event(loop, window_ev::RedrawRequested{});
    };
    redraw();  // a warm frame
    const size_t live = device.live_objects();
    const uint64_t made = device.objects_made();
    for (int i = 0; i < 1000; ++i) redraw();
    EXPECT_EQ(device.live_objects(), live);
    EXPECT_EQ(device.objects_made(), made);
}

TEST_F(AppFixture, ResizeScaleAndPointerEvents) {
    App app;
    EventLoop loop;
    start(app, loop);
    AppState& s = *app.state;

    app.window_event(loop, window_ev::Resized{640, 480});
    EXPECT_EQ(s.gpu.config.width, 640u);
    EXPECT_EQ(s.gpu.config.height, 480u);
    EXPECT_EQ(s.platform.width, 640u);
    EXPECT_FLOAT_EQ(s.platform.aspect, 640.0f / 480.0f);

    log::Capture capture;
    app.window_event(loop, window_ev::ScaleFactorChanged{2.0});
    EXPECT_FLOAT_EQ(s.platform.dpi_scale, 2.0f);
    EXPECT_TRUE(capture.contains("DPI изменился: ×2.00, ui_scale=1.25"));
    app.window_event(loop, window_ev::ScaleFactorChanged{0.0});
    EXPECT_FLOAT_EQ(s.platform.dpi_scale, 2.0f);

    // Raw motion only feeds the first-person look.
    app.mouse_motion(3.0, -2.0);
    EXPECT_EQ(s.look_delta, glm::vec2(0.0f));
    s.cockpit = CommandOrigin::pc();
    app.mouse_motion(3.0, -2.0);
    app.mouse_motion(1.0, 1.0);
    EXPECT_EQ(s.look_delta, glm::vec2(4.0f, -1.0f));
    s.cockpit.reset();

    // Cursor moves: stored always; in build mode during a game the ghost follows.
    app.window_event(loop, window_ev::CursorMoved{160.0, 120.0});
    EXPECT_EQ(s.cursor_pos, glm::dvec2(160.0, 120.0));
    EXPECT_TRUE(s.bus.records.empty());
    s.playing = true;
    s.build_mode = true;
    app.window_event(loop, window_ev::CursorMoved{480.0, 360.0});
    ASSERT_EQ(s.bus.records.size(), 1u);
    EXPECT_EQ(std::get<cmd::BuildMove>(s.bus.records[0].command).ndc, glm::vec2(0.5f, -0.5f));

    // First person: a left press fires the avatar's laser.
    s.bus.records.clear();
    s.view_mode = ViewMode::FirstPerson;
    s.avatar = 7;
    app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, true});
    app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, false});
    app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Right, true});
    ASSERT_EQ(s.bus.records.size(), 1u);
    EXPECT_EQ(std::get<cmd::AvatarFire>(s.bus.records[0].command).id, 7u);
}

TEST_F(AppFixture, LeftPressOnAMenuButtonBecomesAUiPressAndFlashes) {
    App app;
    EventLoop loop;
    start(app, loop);
    AppState& s = *app.state;
    app.window_event(loop, window_ev::Resized{1280, 720});
    menu::draw_main_menu(s.ui, 1280, 720, 0.0f);
    const UiRect modes = s.ui.buttons[3];
    // Between the buttons: no interface press, and outside a game nothing else either.
    app.window_event(loop, window_ev::CursorMoved{640.0, (modes.y0 + s.ui.buttons[2].y1) / 2.0});
    app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, true});
    EXPECT_TRUE(s.bus.records.empty());
    app.window_event(loop, window_ev::CursorMoved{640.0, (modes.y0 + modes.y1) / 2.0});
    app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, true});
    ASSERT_EQ(s.bus.records.size(), 1u);
    EXPECT_EQ(std::get<cmd::UiPress>(s.bus.records[0].command).id, UiButton(UiButton::MenuModes));
    EXPECT_EQ(s.bus.records[0].origin, CommandOrigin::pc());
    EXPECT_EQ(s.ui.pressed, std::optional<UiButton>(UiButton::MenuModes));
    s.bus_exec();
    EXPECT_TRUE(s.modes_open);
}

// A whole game through the window: Play on the main menu, the build catalogue, the main base,
// a cursor move to a free site and a left click; the simulation then holds the site.
TEST_F(AppFixture, AGameStartedFromTheMenuPlacesAMainBaseByPointer) {
    const std::filesystem::path data_dir =
        std::filesystem::temp_directory_path() / ("vesk_app_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(data_dir);
    env::Override data("VESK_DATA_DIR", data_dir.string());
    env::Override no_loadslot("VESK_LOADSLOT", std::nullopt);
    {
        App app;
        EventLoop loop;
        start(app, loop);
        AppState& s = *app.state;
        const auto redraw = [&] {
#if defined(__SANITIZE_ADDRESS__)
            __lsan::ScopedDisabler no_leak_tracking;
#endif
            loop = {};
            app.window_event(loop, window_ev::RedrawRequested{});
        };
        const auto point_at = [&](double x, double y) { app.window_event(loop, window_ev::CursorMoved{x, y}); };
        const auto left_click = [&] {
            app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, true});
            app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, false});
        };
        // A click in the middle of a button the last frame drew.
        const auto click_button = [&](UiButton id) {
            auto it = std::ranges::find_if(s.ui.buttons, [&](const UiRect& r) { return r.id == id; });
            ASSERT_NE(it, s.ui.buttons.end()) << debug_text(id);
            point_at((it->x0 + it->x1) / 2.0, (it->y0 + it->y1) / 2.0);
            left_click();
        };
        // Frames until the condition holds; the simulation runs on its own thread meanwhile, and
        // what it does (a grant, a placement: a few ticks each) is bounded by its own ticks.
        const auto redraw_until = [&](const auto& done) { return test::frames_until_world_ticks(s, 90, redraw, done); };

        redraw();  // the main menu
        EXPECT_FALSE(s.playing);
        click_button(UiButton::MenuPlay);
        redraw();
        ASSERT_TRUE(s.playing);
        ASSERT_TRUE(s.sim_thread.has_value());
        // The stores cap what a side holds; the grant only makes sure the base is affordable.
        s.bus.push(cmd::GrantResources{0, 1000.0f, 1000.0f, 1000.0f}, CommandOrigin::system());
        s.bus.push(cmd::CameraSetAltitude{400.0}, CommandOrigin::system());
        const uint64_t granted_at = s.sim_snapshot()->tick + 3;
        ASSERT_TRUE(redraw_until([&] {
            const auto snap = s.sim_snapshot();
            return snap->tick > granted_at && can_afford(BuildingKind::MainBase, snap->sides[0].resources);
        }));

        click_button(UiButton::BuildPanelToggle);
        redraw();
        click_button(UiButton::BuildMainBase);
        redraw();  // the press asks for build mode
        redraw();  // which begins here
        ASSERT_TRUE(s.build_mode) << s.status_message;
        EXPECT_EQ(s.build_kind, BuildingKind::MainBase);

        // The first ground point off the controls where the ghost may stand.
        const double W = s.gpu.config.width, H = s.gpu.config.height;
        bool placeable = false;
        for (double fx : {0.7, 0.3, 0.85, 0.15, 0.6, 0.4}) {
            for (double fy : {0.5, 0.35, 0.65}) {
                const glm::vec2 p = s.ndc(fx * W, fy * H);
                if (s.ui.hit_test(p.x, p.y) != UI_BUTTON_NONE) continue;
                point_at(fx * W, fy * H);
                redraw();
                placeable = s.build_ghost && s.build_ghost->placeable();
                if (placeable) break;
            }
            if (placeable) break;
        }
        ASSERT_TRUE(placeable) << s.build_status.text;
        const DVec3 site = s.build_ghost->building.normal;
        left_click();
        redraw();
        EXPECT_FALSE(s.build_mode);
        const auto has_site = [&] {
            const auto snap = s.sim_snapshot();
            return std::ranges::any_of(snap->buildings, [&](const SnapshotBuilding& b) {
                return b.faction == 0 && b.kind == BuildingKind::MainBase && glm::length(b.normal - site) * 3'389'500.0 < 5.0;
            });
        };
        EXPECT_TRUE(redraw_until(has_site));
        s.sim_thread->stop();
    }
    std::filesystem::remove_all(data_dir);
}

TEST_F(AppFixture, WatchdogThreadOnlyWhenAsked) {
    {
        App app;
        EventLoop loop;
        start(app, loop);
        EXPECT_EQ(app_threads_named("watchdog"), 0u);
    }
    env::Override exit_after("VESK_EXIT_AFTER", "100000");
    App app;
    EventLoop loop;
    start(app, loop);
    for (int i = 0; i < 500 && app_threads_named("watchdog") != 1; ++i)  // it names itself once it runs
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(app_threads_named("watchdog"), 1u);
}

TEST(AppWithoutState, IgnoresEveryWindowEvent) {
    App app;
    EventLoop loop;
    app.window_event(loop, window_ev::CloseRequested{});
    app.suspended();
    app.about_to_wait(loop);
    app.mouse_motion(1.0, 1.0);
    EXPECT_FALSE(loop.exit_requested);
    EXPECT_FALSE(loop.redraw_requested);
}

}  // namespace

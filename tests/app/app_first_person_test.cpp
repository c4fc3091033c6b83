// A whole game through the window: Play, select the first unit, enter first person, hold W
// for two seconds of frames (the avatar walks), then Escape flies the camera back out.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/loop/app.h"
#include "app/app_fixture.h"
#include "core/env.h"
#include "savegame/support.h"
#include "sim_thread/sim_thread.h"

using namespace vesk;

namespace {

TEST(AppFirstPerson, HoldingWWalksTheAvatarAndEscapeLeaves) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    test::WindowedAppEnv windowed;
    env::Override no_loadslot("VESK_LOADSLOT", std::nullopt);
    test::TempDataRoot root;
    {
        App app;
        EventLoop loop;
        test::resume_app(app, loop);
        ASSERT_TRUE(app.state.has_value());
        AppState& s = *app.state;
        const auto redraw = [&] { test::redraw_app(app, loop); };
        const auto key = [&](KeyCode code, bool pressed) {
            KeyEvent k;
            k.code = code;
            k.pressed = pressed;
            app.window_event(loop, k);
        };
        // The camera's flights run on the frames' clock: a count of frames bounds them.
        const auto redraw_until = [&](const auto& done) {
            for (int i = 0; i < 600 && !done(); ++i) {
                redraw();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return done();
        };
        // What the world does is bounded by its own ticks (a command applies two ticks on).
        const auto world_until = [&](const auto& done) { return test::frames_until_world_ticks(s, 90, redraw, done); };

        redraw();
        s.press_ui_button(UiButton::MenuPlay);
        redraw();
        ASSERT_TRUE(s.playing);
        ASSERT_TRUE(world_until([&] { return s.sim_snapshot() && !s.sim_snapshot()->normal.empty(); }));
        s.bus.push(cmd::Select{{0}, false}, CommandOrigin::pc());
        ASSERT_TRUE(world_until([&] { return s.sim_snapshot()->selected_count > 0; }));

        s.apply_ui_action(UiButton::FirstPersonToggle, CommandOrigin::pc());
        ASSERT_EQ(s.view_mode, ViewMode::EnterFirstPerson);
        const uint32_t avatar = s.avatar;
        for (int i = 0; i < 3; ++i) redraw();
        const DVec3 start = s.sim_snapshot()->normal[avatar];

        // W held for two seconds of the world, however many frames and wall seconds that takes.
        key(KeyCode::KeyW, true);
        int frames = 0;
        test::frames_until_world_ticks(s, 60, [&] { redraw(); ++frames; }, [] { return false; });
        key(KeyCode::KeyW, false);
        redraw();
        const double walked = ground_distance_m(start, s.sim_snapshot()->normal[avatar]);
        EXPECT_GT(walked, 0.5) << frames << " frames";

        key(KeyCode::Escape, true);
        key(KeyCode::Escape, false);
        redraw();
        EXPECT_EQ(s.view_mode, ViewMode::LeaveFirstPerson);
        ASSERT_TRUE(redraw_until([&] { return s.view_mode == ViewMode::Strategic; }));
        EXPECT_FALSE(s.camera.is_pose());
        EXPECT_EQ(s.held_keys, HeldKeys{});
        s.sim_thread->stop();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

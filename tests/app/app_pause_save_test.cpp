// A whole game through the window: Play, the menu corner control, the pause menu's save into
// slot 3 (index 2), continue, then the pause menu's load of that slot back into play.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/loop/app.h"
#include "app/app_fixture.h"
#include "core/env.h"
#include "savegame/slots.h"
#include "savegame/support.h"
#include "sim_thread/sim_thread.h"

using namespace vesk;

namespace {

TEST(AppPauseMenu, SavesIntoSlotTwoAndLoadsItBackIntoPlay) {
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
        const auto click_button = [&](UiButton id) { test::click_ui_button(app, loop, id); };
        // Slot rows share one kind: the row is found by its index.
        const auto click_row = [&](uint8_t slot) {
            auto it = std::ranges::find_if(s.ui.buttons,
                                           [&](const UiRect& r) { return r.id == UiButton::save_load_slot(slot); });
            ASSERT_NE(it, s.ui.buttons.end());
            app.window_event(loop, window_ev::CursorMoved{(it->x0 + it->x1) / 2.0, (it->y0 + it->y1) / 2.0});
            app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, true});
            app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, false});
        };
        // The save is written by the world's save thread while the pause menu holds the world:
        // the wait ends with it, or with the world's stall bound.
        const auto redraw_until = [&](const auto& done) { return test::frames_until_world_ticks(s, 300, redraw, done); };

        redraw();
        click_button(UiButton::MenuPlay);
        redraw();
        ASSERT_TRUE(s.playing);
        click_button(UiButton::MenuOpen);
        redraw();  // the press pauses
        redraw();  // the pause menu
        ASSERT_FALSE(s.playing);
        ASSERT_TRUE(s.sim_thread->paused());
        click_button(UiButton::SaveMenuOpen);
        redraw();
        ASSERT_EQ(s.save_menu_mode, 1);
        click_row(2);
        redraw();
        EXPECT_EQ(s.status_message, "ИГРА СОХРАНЕНА В СЛОТ 3");
        EXPECT_EQ(s.save_menu_mode, 2);
        ASSERT_TRUE(redraw_until([] { return savegame::load_slot(2).has_value(); }));
        EXPECT_FALSE(s.playing);  // back on the pause menu
        click_button(UiButton::GameResume);
        redraw();
        EXPECT_TRUE(s.playing);
        EXPECT_FALSE(s.sim_thread->paused());

        click_button(UiButton::MenuOpen);
        redraw();
        redraw();
        click_button(UiButton::LoadMenuOpen);
        redraw();
        ASSERT_EQ(s.save_menu_mode, 0);
        click_row(2);
        redraw();
        EXPECT_TRUE(s.playing);
        EXPECT_EQ(s.save_menu_mode, 2);
        ASSERT_TRUE(s.sim_thread.has_value());
        EXPECT_FALSE(s.sim_thread->paused());
        redraw();
        s.sim_thread->stop();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

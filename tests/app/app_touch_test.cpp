// SDL finger events reach the game as touches at window fraction × surface size; the mouse
// events SDL synthesises from the same touches are dropped.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/loop/app.h"
#include "app/app_fixture.h"
#include "core/env.h"
#include "menu/main_menu.h"

using namespace vesk;

namespace {

// The scope inside ends before SDL_QuitSubSystem, so the window is destroyed while SDL's video
// part still runs.
TEST(AppTouch, FingerOnAMenuButtonPressesItAndTouchMiceAreDropped) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    test::WindowedAppEnv windowed;
    {
        App app;
        EventLoop loop;
        test::resume_app(app, loop);
        ASSERT_TRUE(app.state.has_value());
        AppState& s = *app.state;
        const float w = static_cast<float>(s.gpu.config.width);
        const float h = static_cast<float>(s.gpu.config.height);
        menu::draw_main_menu(s.ui, s.gpu.config.width, s.gpu.config.height, 0.0f);
        // Index 3 holds only while the modes button is the fourth one laid out; the MenuModes
        // check below would catch a change in that order.
        const UiRect modes = s.ui.buttons[3];
        const float cx = (modes.x0 + modes.x1) / 2.0f;
        const float cy = (modes.y0 + modes.y1) / 2.0f;

        SDL_Event mouse{};
        mouse.type = SDL_MOUSEBUTTONDOWN;
        mouse.button.button = SDL_BUTTON_LEFT;
        mouse.button.which = SDL_TOUCH_MOUSEID;
        // With the cursor on the button, a press that got past the filter would hit it, so the
        // empty bus means the event was dropped and not that it missed.
        s.cursor_pos = {cx, cy};
        app.dispatch_event(mouse, loop);
        EXPECT_TRUE(s.bus.records.empty());

        SDL_Event finger{};
        finger.type = SDL_FINGERDOWN;
        finger.tfinger.fingerId = 7;
        // SDL gives finger positions as fractions of the window: on a surface 1280 wide, x = 640
        // is sent as 0.5 and must be scaled back to 640.
        finger.tfinger.x = cx / w;
        finger.tfinger.y = cy / h;
        app.dispatch_event(finger, loop);
        ASSERT_EQ(s.bus.records.size(), 1u);
        EXPECT_EQ(std::get<cmd::UiPress>(s.bus.records[0].command).id, UiButton(UiButton::MenuModes));
        EXPECT_EQ(s.bus.records[0].origin, CommandOrigin::mobile());
        EXPECT_GT(s.touch.track.tap_slop, 0.0f);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

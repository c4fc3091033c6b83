#pragma once
// Set-up shared by the tests that drive the game's state: an AppState on a hidden window with
// its own data folder, and a whole App started in-process and driven by window events.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <unistd.h>

#include "app/loop/app.h"
#include "app/app_state.h"
#include "core/env.h"

namespace vesk::test {

// An AppState built on a hidden window, data written to a fresh folder removed afterwards;
// the switches that would change scale, end the run or load a slot are unset.
class HiddenWindowState : public testing::Test {
protected:
    // The name marks the data folder and the window.
    explicit HiddenWindowState(std::string name) : name_(std::move(name)) {}

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        data_dir = std::filesystem::temp_directory_path() / ("vesk_" + name_ + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(data_dir);
        data.emplace("VESK_DATA_DIR", data_dir.string());
    }
    void TearDown() override {
        state.reset();
        data.reset();
        std::filesystem::remove_all(data_dir);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    AppState& build(int w, int h) {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler no_leak_tracking;  // the software GL driver's blocks
#endif
        gpu::set_window_gl_attributes();
        SDL_Window* win = SDL_CreateWindow(name_.c_str(), 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        EXPECT_NE(win, nullptr) << SDL_GetError();
        auto made = AppState::create(gpu::share_window(win));
        // A state that could not start (no generated assets, say) ends the test with its reason.
        if (!made) throw std::runtime_error("AppState::create: " + made.error().to_string());
        state.emplace(std::move(*made));
        return *state;
    }

    std::filesystem::path data_dir;
    std::optional<env::Override> data;
    env::Override no_scale{"VESK_RSCALE", std::nullopt};
    env::Override no_watchdog{"VESK_EXIT_AFTER", std::nullopt};
    env::Override no_loadslot{"VESK_LOADSLOT", std::nullopt};
    std::optional<AppState> state;

private:
    std::string name_;
};

// A windowed App at full render scale that no watchdog ends.
struct WindowedAppEnv {
    env::Override windowed{"VESK_FULLSCREEN", "0"};
    env::Override no_watchdog{"VESK_EXIT_AFTER", std::nullopt};
    env::Override no_scale{"VESK_RSCALE", std::nullopt};
};

// Starts the App; the GL driver's blocks made here are not counted as leaks.
inline void resume_app(App& app, EventLoop& loop) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler no_leak_tracking;
#endif
    app.resumed(loop);
}

// One frame, as the window asks for it.
inline void redraw_app(App& app, EventLoop& loop) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler no_leak_tracking;
#endif
    loop = {};
    app.window_event(loop, window_ev::RedrawRequested{});
}

// A left click in the middle of the interface button with this id.
inline void click_ui_button(App& app, EventLoop& loop, UiButton id) {
    const auto& buttons = app.state->ui.buttons;
    auto it = std::ranges::find_if(buttons, [&](const UiRect& r) { return r.id == id; });
    ASSERT_NE(it, buttons.end()) << debug_text(id);
    app.window_event(loop, window_ev::CursorMoved{(it->x0 + it->x1) / 2.0, (it->y0 + it->y1) / 2.0});
    app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, true});
    app.window_event(loop, window_ev::MouseInput{window_ev::MouseButton::Left, false});
}

}  // namespace vesk::test

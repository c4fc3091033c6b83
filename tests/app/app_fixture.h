#pragma once
// Set-up shared by the tests that drive the game's state: an AppState on a hidden window with
// its own data folder, and a whole App started in-process and driven by window events.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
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

// The tick of the world's last published state (0 while no world runs).
inline uint64_t world_tick(const AppState& s) {
    const auto snap = s.sim_snapshot();
    return snap ? snap->tick : 0;
}

// Without a new tick this long the world has stalled: a wait on the world gives up.
inline constexpr std::chrono::seconds WORLD_STALL{120};

// Runs frames until `done` holds or the world has stepped `ticks` past the tick it stood at
// when the wait began. The bound is the world's time, not the wall clock's nor a count of
// frames: a crowded machine draws fewer frames a world second and takes longer, and passes.
// A world that does not step for WORLD_STALL ends the wait as well (a paused world too, so a
// wait for another thread's work, such as a save, is bounded by that alone).
template <class Frame, class Done>
bool frames_until_world_ticks(const AppState& s, uint64_t ticks, Frame&& frame, Done&& done) {
    using Clock = std::chrono::steady_clock;
    const uint64_t from = world_tick(s);
    uint64_t seen = from;
    Clock::time_point last_step = Clock::now();
    while (!done()) {
        const uint64_t tick = world_tick(s);
        if (tick > from + ticks) return done();
        if (tick != seen) {
            seen = tick;
            last_step = Clock::now();
        } else if (Clock::now() - last_step > WORLD_STALL) {
            return done();
        }
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vesk::test

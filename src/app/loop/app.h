#pragma once
// The event-loop handler: holds the application state once the first resume has built it and
// routes every event of the loop.

#include <optional>
#include <string>
#include <vector>

#include "gpu/layer.h"
#include "app/app_state.h"
#include "input/window_event.h"

union SDL_Event;

namespace vesk {

struct App {
    std::optional<AppState> state;         // absent until the first resume built it
    std::optional<std::string> shot_path;  // --shot
    std::vector<std::string> args;         // the command line, for world start
    int exit_code = 0;                     // 1 after a failed start-up or a failed shot
    bool init_failed = false;              // construction failed: the program ends with code 1

    // Creates the window and the state on the first resume; later resumes re-create the surface.
    void resumed(EventLoop& loop);
    // Minimised: drawing stops, everything else keeps running.
    void suspended();
    void about_to_wait(EventLoop& loop);
    // Raw mouse motion: the first-person and cockpit look.
    void mouse_motion(double dx, double dy);
    void window_event(EventLoop& loop, const WindowEvent& event);
    // Translates one SDL event and routes it.
    void dispatch_event(const SDL_Event& event, EventLoop& loop);

private:
    bool is_suspended_ = false;
};

// Window attributes of the first resume: a 1280 × 800 window when VESK_FULLSCREEN is exactly
// "0" or a shot is taken, else borderless fullscreen.
bool windowed_mode(bool shot);

}  // namespace vesk

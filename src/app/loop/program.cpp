/*
 * Takes the program from SDL start-up to its exit code. The arguments go into App, then a polling
 * loop drains the waiting events, calls about_to_wait and draws at most one frame per round. App's
 * state is released before the video subsystem it was created under is shut down.
 */
#include "app/loop/program.h"

#include <cstdio>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/log.h"
#include "core/run_report.h"
#include "app/loop/app.h"
#include "app/loop/command_line.h"
#include "platform/keep_awake.h"

namespace vesk::app {
namespace {

constexpr const char* BUS_PROTOCOL = "BUS/19";

// Poll mode: the loop never waits; when it runs out of events it says so and starts over.
void run_loop(App& app) {
    EventLoop loop;
    SDL_StartTextInput();
    app.resumed(loop);
    while (!loop.exit_requested) {
        SDL_Event e;
        while (!loop.exit_requested && SDL_PollEvent(&e)) app.dispatch_event(e, loop);
        if (loop.exit_requested) break;
        app.about_to_wait(loop);
        if (loop.redraw_requested) {
            // Cleared before the handler runs, because the handler requests the next frame itself;
            // clearing afterwards would erase that request and stop the drawing.
            loop.redraw_requested = false;
            app.window_event(loop, window_ev::RedrawRequested{});
        }
    }
    SDL_StopTextInput();
}

}  // namespace

int run_program(int argc, char** argv) {
    auto& lg = log::target("vesk");
    run_report::start_if_asked();
    // The event loop is SDL's video subsystem; keep-awake needs it too.
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Copied at once, since later SDL calls may overwrite the error text.
    std::string video_error = video ? "" : SDL_GetError();
    if (video) platform::keep_awake();
    else lg.warn("SetThreadExecutionState не применился — система может уснуть");
    lg.info("Шина команд: протокол {}", BUS_PROTOCOL);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    App app;
    app.shot_path = shot_path_from_args(args);
    app.args = args;

    if (!video) {
        std::fprintf(stderr, "Error: цикл событий не создан: %s\n", video_error.c_str());
        return 1;
    }
    run_loop(app);
    int code = app.init_failed ? 1 : app.exit_code;
    // Must be read before the state is reset. A nonzero quit_code wins over exit_code: 0 and 3
    // give 3, while a failed start stays 1.
    if (!app.init_failed && app.state && app.state->quit_code != 0) code = app.state->quit_code;
    app.state.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return code;
}

}  // namespace vesk::app

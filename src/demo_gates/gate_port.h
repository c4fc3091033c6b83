#pragma once
// What a gate's step machine can do and see: bus commands and questions, synthetic clicks,
// the screen's state, its own lines, the end of the run and the wall clock. The frame hands
// the machines a port over the application (app/app_gate_port.*); unit tests hand them a
// scripted one, so every machine runs without a window or a world.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bus/bus_query.h"
#include "command/command.h"
#include "command/origin.h"
#include "command/ui_button.h"
#include "demo_gates/gate_result.h"
#include "demo_gates/wall_clock.h"
#include "demo_gates/state_probes.h"
#include "platform/platform.h"

namespace vesk::demo_gates {

// The application as a gate sees it this frame.
struct ScreenView {
    bool playing = false;  // the playing state with a running world
    bool in_menu = true;   // the main menu is shown (no world, or a world left for the menu)
    bool quit = false;     // the quit flag is set
    PlatformInfo platform;  // window size in pixels and orientation
};

struct GatePort {
    virtual ~GatePort() = default;

    // Queues a command; `run_bus` executes everything queued at once, in this frame.
    virtual void push(Command command, CommandOrigin origin = CommandOrigin::system()) = 0;
    virtual void run_bus() = 0;
    virtual Reply query(const Query& q) = 0;
    // A synthetic click at the centre of the first registered control equal to the id (its
    // index too for a save slot or browser row), executed at once; false when none is on screen.
    virtual bool click(UiButton id) = 0;
    virtual ScreenView screen() = 0;

    // One whole line on standard error or standard output.
    virtual void print_err(std::string_view line) = 0;
    virtual void print_out(std::string_view line) = 0;
    // Ends the run with the verdict. In the game it never returns; a scripted port records it,
    // so a machine returns right after calling it.
    virtual void end(const GateEnd& end) = 0;

    virtual WallClock::time_point now() = 0;
    // Whether a file exists (pictures are written at the end of the frame that accepted them).
    virtual bool file_exists(const std::string& path) = 0;
};

// The answers gates ask for most, parsed; none for a reply of another kind or bad JSON.
std::optional<Json> state_of(GatePort& port);
std::optional<Json> ui_list_of(GatePort& port);
std::optional<reply::Camera> camera_of(GatePort& port);
// The world's tick in the newest snapshot (by `Query::State`); none without a world. The world
// runs on its own thread, so a wait of world time counts these rather than frames.
std::optional<uint64_t> world_tick(GatePort& port);
inline constexpr double WORLD_TICKS_PER_S = 30.0;
// Asks for a picture at the path (its ".json" companion is written beside it); true when the
// frame accepted the request.
bool screenshot(GatePort& port, const std::string& path);

}  // namespace vesk::demo_gates

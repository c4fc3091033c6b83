/*
 * Runs the pan gate with a camera reader and a port that wraps the application's own. The wrapper
 * changes only the pushing of commands: pan gestures sent with the player's origin also update the
 * pointer's drag record. Every other call is forwarded as it is.
 */
#include "app/gates/pan_test_frame.h"

#include <glm/geometric.hpp>

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "demo_gates/pan_test.h"

namespace vesk::app {
namespace {

struct AppPanCamera final : demo_gates::PanCamera {
    AppState& app;
    explicit AppPanCamera(AppState& a) : app(a) {}
    demo_gates::PanCameraReading read() override { return {app.camera.focus, app.camera.ground, app.camera.distance}; }
};

// The player's pan gestures also press, move and release the left-button drag, as the mouse does.
void follow_drag(input::PointerDrag& drag, const Command& c) {
    // Begin sets both the start and the last point, so the first move is measured from the press.
    if (const auto* begin = std::get_if<cmd::CameraPanBegin>(&c)) {
        drag.pan_active = true;
        drag.pan_start = drag.last = begin->ndc;
        drag.pan_travel = 0.0f;
    } else if (const auto* move = std::get_if<cmd::CameraPanDrag>(&c)) {
        // Travel is the length of the path, not the distance from the start: going from (0, 0) to
        // (0.3, 0.4) and back gives 0.5 + 0.5 = 1.0. Moves without an active pan add nothing but
        // still update the last point.
        if (drag.pan_active) drag.pan_travel += glm::distance(move->ndc, drag.last);
        drag.last = move->ndc;
    } else if (std::holds_alternative<cmd::CameraPanEnd>(c)) {
        drag.pan_active = false;
    }
}

struct PanGesturePort final : demo_gates::GatePort {
    AppGatePort app_port;
    explicit PanGesturePort(AppState& a) : app_port(a) {}

    void push(Command command, CommandOrigin origin) override {
        // The drag has to be followed before the push, which moves the command away. Commands of
        // other origins leave the drag alone, so only the player's gestures count as pointer
        // movement.
        if (origin == CommandOrigin::pc()) follow_drag(app_port.app.drag, command);
        app_port.push(std::move(command), origin);
    }
    void run_bus() override { app_port.run_bus(); }
    Reply query(const Query& q) override { return app_port.query(q); }
    bool click(UiButton id) override { return app_port.click(id); }
    demo_gates::ScreenView screen() override { return app_port.screen(); }
    void print_err(std::string_view line) override { app_port.print_err(line); }
    void print_out(std::string_view line) override { app_port.print_out(line); }
    void end(const demo_gates::GateEnd& end) override { app_port.end(end); }
    demo_gates::WallClock::time_point now() override { return app_port.now(); }
    bool file_exists(const std::string& path) override { return app_port.file_exists(path); }
};

}  // namespace

void pan_test_frame_step(AppState& app, float) {
    PanGesturePort port{app};
    AppPanCamera camera{app};
    demo_gates::pan_test_step(app.gates->pan, port, camera, demo_gates::pan_aim_from_env());
}

}  // namespace vesk::app

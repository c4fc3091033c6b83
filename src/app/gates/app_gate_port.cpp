/*
 * Forwards each port call to the application, the standard streams or the system, keeping no state
 * beyond the reference to the application, which must outlive the port.
 */
#include "app/gates/app_gate_port.h"

#include <filesystem>

#include "app/app_state.h"
#include "core/stream_line.h"

namespace vesk::app {

void AppGatePort::push(Command command, CommandOrigin origin) { app.bus.push(std::move(command), origin); }

void AppGatePort::run_bus() { app.bus_exec(); }

Reply AppGatePort::query(const Query& q) { return app.bus_query(q); }

bool AppGatePort::click(UiButton id) { return app.try_press_ui_button(id); }

demo_gates::ScreenView AppGatePort::screen() {
    demo_gates::ScreenView v;
    // Playing also needs a world, held either here or by the simulation thread; with the flag set
    // but no world, both `playing` and `in_menu` are false.
    v.playing = app.playing && (app.sim_thread.has_value() || app.sim.has_value());
    v.in_menu = !app.playing;
    v.quit = app.quit;
    v.platform = app.platform;
    return v;
}

void AppGatePort::print_err(std::string_view line) { write_stderr_line(line); }

void AppGatePort::print_out(std::string_view line) { write_stdout_line(line); }

void AppGatePort::end(const demo_gates::GateEnd& end) { demo_gates::end_gate(end); }

demo_gates::WallClock::time_point AppGatePort::now() { return demo_gates::WallClock::now(); }

bool AppGatePort::file_exists(const std::string& path) {
    std::error_code ec;
    // The error-code overload makes a failed lookup read as false instead of throwing.
    return std::filesystem::exists(path, ec);
}

}  // namespace vesk::app

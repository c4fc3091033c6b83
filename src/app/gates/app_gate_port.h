#pragma once
// The gates' port over the application: commands go to the frame's bus, questions to
// `AppState::bus_query`, clicks through the interface registry, the end through `end_gate`.

#include "demo_gates/gate_port.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

struct AppGatePort final : demo_gates::GatePort {
    AppState& app;
    explicit AppGatePort(AppState& a) : app(a) {}

    void push(Command command, CommandOrigin origin) override;
    void run_bus() override;
    Reply query(const Query& q) override;
    bool click(UiButton id) override;
    demo_gates::ScreenView screen() override;
    void print_err(std::string_view line) override;
    void print_out(std::string_view line) override;
    void end(const demo_gates::GateEnd& end) override;
    demo_gates::WallClock::time_point now() override;
    bool file_exists(const std::string& path) override;
};

}  // namespace vesk::app

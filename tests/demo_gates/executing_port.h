#pragma once
// A scripted port whose bus run (and a click, which runs the bus) applies what the machine did
// at once, as the game's executor does: the test's `execute` changes what the fake answers.

#include <functional>

#include "fake_port.h"

namespace vesk::demo_gates::testing {

struct ExecutingPort final : GatePort {
    FakePort& fake;
    std::function<void()> execute;
    explicit ExecutingPort(FakePort& f) : fake(f) {}

    void push(Command command, CommandOrigin origin) override { fake.push(std::move(command), origin); }
    void run_bus() override {
        fake.run_bus();
        if (execute) execute();
    }
    Reply query(const Query& q) override { return fake.query(q); }
    bool click(UiButton id) override {
        const bool drawn = fake.click(id);
        if (drawn && execute) execute();
        return drawn;
    }
    ScreenView screen() override { return fake.screen(); }
    void print_err(std::string_view line) override { fake.print_err(line); }
    void print_out(std::string_view line) override { fake.print_out(line); }
    void end(const GateEnd& e) override { fake.end(e); }
    WallClock::time_point now() override { return fake.now(); }
    bool file_exists(const std::string& path) override { return fake.file_exists(path); }
};

}  // namespace vesk::demo_gates::testing

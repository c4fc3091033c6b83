#pragma once
// A scripted gate port: the test sets what the questions answer and reads what the machine
// pushed, clicked, printed and how it ended. Nothing ends the process.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bus/bus_queue.h"
#include "demo_gates/gate_port.h"

namespace vesk::demo_gates::testing {

inline ScreenView playing_view() {
    ScreenView v;
    v.playing = true;
    v.in_menu = false;
    return v;
}

struct FakePort final : GatePort {
    // Answers: `answer` is asked first; a query it leaves unanswered gets the fields below.
    std::function<std::optional<Reply>(const Query&)> answer;
    std::optional<Json> state;  // Query::State; none answers with an empty reply
    Json ui_list = Json::array();
    reply::Camera camera;
    reply::Unit nearest_unit;
    bool accept_shots = true;
    bool shots_written = true;  // an accepted picture exists at once
    // Controls a click can find; none means every control is on screen.
    std::optional<std::set<UiButtonKind>> on_screen;
    ScreenView view = playing_view();
    WallClock::time_point clock{};

    // What the machine did.
    std::vector<BusRecord> pushed;
    size_t runs = 0;  // `run_bus` calls
    std::vector<UiButton> clicks;
    std::vector<std::string> shots;
    std::vector<std::string> err;
    std::vector<std::string> out;
    std::optional<GateEnd> ended;
    std::set<std::string> files;

    void push(Command command, CommandOrigin origin) override { pushed.push_back({std::move(command), origin}); }
    void run_bus() override { ++runs; }
    Reply query(const Query& q) override {
        if (answer)
            if (auto r = answer(q)) return *r;
        if (std::holds_alternative<query::State>(q)) return reply::State{state ? state->dump() : std::string{}};
        if (std::holds_alternative<query::UiList>(q)) return reply::Ui{ui_list.dump()};
        if (std::holds_alternative<query::CameraPose>(q)) return camera;
        if (std::holds_alternative<query::NearestFreeUnit>(q)) return nearest_unit;
        if (const auto* s = std::get_if<query::Screenshot>(&q)) {
            shots.push_back(s->path);
            if (accept_shots && shots_written) {
                files.insert(s->path);
                files.insert(s->path + ".json");
            }
            return reply::Screenshot{s->path, accept_shots};
        }
        return reply::State{};
    }
    bool click(UiButton id) override {
        if (on_screen && !on_screen->contains(id.kind)) return false;
        clicks.push_back(id);
        return true;
    }
    ScreenView screen() override { return view; }
    void print_err(std::string_view line) override { err.emplace_back(line); }
    void print_out(std::string_view line) override { out.emplace_back(line); }
    void end(const GateEnd& e) override {
        if (!ended) ended = e;
    }
    WallClock::time_point now() override { return clock; }
    bool file_exists(const std::string& path) override { return files.contains(path); }

    // The commands pushed so far, of one kind.
    template <class T>
    std::vector<T> pushed_of() const {
        std::vector<T> found;
        for (const BusRecord& r : pushed)
            if (const auto* c = std::get_if<T>(&r.command)) found.push_back(*c);
        return found;
    }
};

}  // namespace vesk::demo_gates::testing

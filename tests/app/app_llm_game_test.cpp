// A language-model game through the window: the modes screen, the picker (key typed, the
// first model chosen, start), each a click on its drawn button, then the game against the
// scripted provider on 127.0.0.1.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "app/loop/app.h"
#include "app/app_fixture.h"
#include "app/controls/keyboard.h"
#include "app/hud/side_labels.h"
#include "app/remote/llm_sides.h"
#include "bus/bus_executor.h"
#include "core/env.h"
#include "llm_link/fake_llm_server.h"
#include "savegame/support.h"
#include "sim_thread/sim_thread.h"

using namespace vesk;

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* KEY = "sk-or-v1-typed-in-the-picker-0123456789";

std::string tool_answer(const json& calls) {
    json list = json::array();
    for (size_t i = 0; i < calls.size(); ++i)
        list.push_back({{"id", fmt::format("c{}", i)},
                        {"type", "function"},
                        {"function", {{"name", calls[i][0]}, {"arguments", calls[i][1].dump()}}}});
    return json{{"choices", {{{"message", {{"role", "assistant"}, {"content", nullptr}, {"tool_calls", list}}}}}}}.dump();
}

constexpr const char* WAIT = R"({"choices":[{"message":{"role":"assistant","content":"WAIT"}}]})";

// Longitude and latitude in degrees of a unit direction, as the tools read them.
std::pair<double, double> lonlat(const DVec3& d) {
    return {std::atan2(d.x, d.z) * 57.29577951308232, std::asin(d.y) * 57.29577951308232};
}

DVec3 east_of(const DVec3& n, double metres) { return glm::normalize(n + (metres / R) * tangent_basis(n).east); }

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The working folder of the game: the side logs go below it.
class WorkingFolder {
public:
    WorkingFolder()
        : old_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() / fmt::format("vesk_llm_app_{}", ::getpid())) {
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~WorkingFolder() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path old_;
    std::filesystem::path path_;
};

TEST(AppLlmGame, PickerPressesStartAGameWhoseModelOrdersReachTheWorld) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    test::FakeLlmServer server;
    server.script("/api/v1/models",
                  {{200, R"({"data":[{"id":"vendor/commander","context_length":131072},{"id":"other/small","context_length":8192}]})"}});
    // Until the world is known the model waits; the orders are scripted once it stands.
    server.script("/api/v1/chat/completions", {{200, WAIT}});

    test::WindowedAppEnv windowed;
    env::Override no_loadslot("VESK_LOADSLOT", std::nullopt);
    const std::string base = server.base() + "/api/v1";
    env::Override base_url{"VESK_LLM_BASE_URL", " " + base + " "};
    test::TempDataRoot root;
    WorkingFolder folder;
    {
        App app;
        EventLoop loop;
        test::resume_app(app, loop);
        ASSERT_TRUE(app.state.has_value());
        AppState& s = *app.state;
        EXPECT_EQ(s.llm_base_url, base);  // the environment's address, trimmed

        const auto redraw = [&] { test::redraw_app(app, loop); };
        const auto click_button = [&](UiButton id) { test::click_ui_button(app, loop, id); };
        // The catalogue's fetches run on their own thread against the fake on 127.0.0.1: the wall
        // clock bounds them, generously.
        const auto redraw_until = [&](const auto& done, std::chrono::seconds limit) {
            const auto end = Clock::now() + limit;
            while (!done() && Clock::now() < end) {
                redraw();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return done();
        };
        // The game is the world's: its waits are bounded by the world's ticks.
        const auto world_until = [&](uint64_t ticks, const auto& done) {
            return test::frames_until_world_ticks(s, ticks, redraw, done);
        };
        const auto models_loaded = [&] {
            const auto* fetch = s.llm_catalog->current();
            return fetch != nullptr && fetch->finished() &&
                   std::holds_alternative<std::vector<llm_link::ModelEntry>>(fetch->catalog()->get());
        };

        redraw();
        click_button(UiButton::MenuModes);
        redraw();
        click_button(UiButton::ModeLlmVsAi);
        redraw();
        ASSERT_TRUE(s.llm_picker_open);
        ASSERT_TRUE(redraw_until(models_loaded, std::chrono::seconds(60)));
        EXPECT_EQ(server.count("/api/v1/models"), 1u);  // the picker's opening fetch, without a key

        click_button(UiButton::LlmFocusKey);
        redraw();
        for (const char c : std::string_view(KEY)) {
            const char typed[2] = {c, 0};
            KeyEvent e;
            e.text = typed;
            app::on_key(s, e);
            s.bus_exec();
        }
        EXPECT_EQ(s.llm_key, KEY);
        // One fetch with the key, a second after the last keystroke.
        ASSERT_TRUE(redraw_until([&] { return server.count("/api/v1/models") == 2 && models_loaded(); },
                                 std::chrono::seconds(60)));
        EXPECT_EQ(server.requests().back().header("Authorization"), fmt::format("Bearer {}", KEY));

        redraw();
        click_button(UiButton::LlmRow0);
        redraw();
        click_button(UiButton::LlmStart);
        redraw();
        ASSERT_TRUE(s.playing) << s.llm_status;
        EXPECT_FALSE(s.llm_picker_open);
        EXPECT_FALSE(s.modes_open);
        EXPECT_EQ(s.game_mode, GameMode::LlmVsAi);
        EXPECT_EQ(app::llm_side_label(s, 0), "commander");
        EXPECT_FALSE(app::llm_side_label(s, 1));
        ASSERT_TRUE(s.sim_thread.has_value());

        // The orders: select every id (only side 0's are kept), walk 150 m east, then a base far
        // outside the colony, which the executor refuses.
        const WorldSnapshot first = s.sim_thread->snapshot();
        std::vector<uint32_t> own;
        json all_ids = json::array();
        for (uint32_t i = 0; i < first.faction.size(); ++i) {
            all_ids.push_back(i);
            if (first.faction[i] == 0 && first.state[i] != UNIT_DEAD) own.push_back(i);
        }
        ASSERT_FALSE(own.empty());
        const DVec3 target = east_of(first.normal[own[0]], 150.0);
        const auto [tlon, tlat] = lonlat(target);
        const auto [flon, flat] = lonlat(east_of(first.normal[own[0]], 20'000.0));
        server.script("/api/v1/chat/completions",
                      {{200, tool_answer(json::array({json::array({"select", {{"ids", all_ids}}}),
                                                      json::array({"move_to", {{"lon", tlon}, {"lat", tlat}}})}))},
                       {200, tool_answer(json::array({json::array({"build", {{"kind", "MainBase"}, {"lon", flon}, {"lat", flat}}})}))},
                       {200, WAIT}});
        const double before = glm::length(first.normal[own[0]] - target) * R;
        const auto log_path = folder.path() / "works/bench/llm_side0.log";
        const auto done = [&] {
            if (!s.last_refusal[0]) return false;
            const WorldSnapshot now = s.sim_thread->snapshot();
            return glm::length(now.normal[own[0]] - target) * R < before - 15.0 &&
                   read_file(log_path).find("  TOOL: build ") != std::string::npos;
        };
        // The model's three answers come with its first cycles: 90 s of the world is ample.
        EXPECT_TRUE(world_until(2700, done));
        // Then the rest of 30 s of game time.
        EXPECT_TRUE(world_until(900, [&] { return s.sim_thread->snapshot().tick >= first.tick + 900; }));
        ASSERT_TRUE(s.last_refusal[0]);
        EXPECT_EQ(s.last_refusal[0]->text, bus_text::BEYOND_COLONY);
        // Only side 0's units were selected for the walk.
        const WorldSnapshot last = s.sim_thread->snapshot();
        EXPECT_LT(glm::length(last.normal[own[0]] - target) * R, before - 15.0);

        app.state->return_to_main_menu();  // joins the commander
        EXPECT_FALSE(s.llm_side_records[0]);
    }

    const std::string text = read_file(folder.path() / "works/bench/llm_side0.log");
    EXPECT_NE(text.find("=== START model=vendor/commander ==="), std::string::npos) << text;
    EXPECT_NE(text.find("  TOOL: move_to "), std::string::npos) << text;
    EXPECT_NE(text.find("  TOOL: build {\"kind\":\"MainBase\""), std::string::npos) << text;
    EXPECT_EQ(text.find(KEY), std::string::npos);
    std::vector<uint64_t> ticks;
    const std::regex obs_line("tick (\\d+): OBS ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), obs_line); it != std::sregex_iterator(); ++it)
        ticks.push_back(std::stoull((*it)[1]));
    // Never closer than 15 ticks. The cycle is seen by the first frame at or past it, and a
    // sanitised build on the software renderer draws about two frames a second while the
    // world keeps its 30 ticks a second, so the spacing is only bounded loosely here.
    ASSERT_GE(ticks.size(), 20u) << text;
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 15u) << text;
    // Every chat request came from the fake's address, with the key only in its header.
    for (const auto& r : server.requests()) EXPECT_EQ(r.body.find(KEY), std::string::npos);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

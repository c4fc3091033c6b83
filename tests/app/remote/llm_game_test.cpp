/*
 * Plays five simulated seconds of a two-sided game in which a scripted HTTP server stands in for
 * side 0's model. Each due observation goes out to the commander, the answer's tool calls are
 * drained onto the bus, and bus_exec applies them to the simulation before the next step. The
 * outcome is checked twice: in the final snapshot and in the side's log file, which must show the
 * refusal travelling back to the model.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "app/remote/llm_sides.h"
#include "llm_link/fake_llm_server.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

using json = nlohmann::json;
using test::FakeLlmServer;

const DVec3 LLM_GAME_SITE = glm::normalize(DVec3(0.3, 0.2, 0.9));

// Steps along the tangent plane and projects back onto the unit sphere. Dividing by R turns metres
// into radians, which is accurate while d is small against R.
DVec3 llm_game_east_of(const DVec3& n, double d) { return glm::normalize(n + (d / R) * tangent_basis(n).east); }

// Longitude is measured from +z towards +x and latitude from the y = 0 plane, both in degrees: (1,
// 0, 0) gives 90, 0. The tool calls take their coordinates in this form.
std::pair<double, double> llm_game_lonlat(const DVec3& d) {
    return {std::atan2(d.x, d.z) * 57.29577951308232, std::asin(d.y) * 57.29577951308232};
}

std::string answer_with(const std::string& name, const std::string& args) {
    json call = {{"id", "c"}, {"type", "function"}, {"function", {{"name", name}, {"arguments", args}}}};
    return json{{"choices", {{{"message", {{"role", "assistant"}, {"content", nullptr}, {"tool_calls", {call}}}}}}}}.dump();
}

// A model side against an in-process world: the commander's calls go through the bus into
// the world, and the world's answer (a refusal) comes back in the next observation.
TEST(LlmGame, ModelCallsReachTheWorldAndItsRefusalsComeBack) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vesk_llm_game_" + std::to_string(::getpid()));
    AppState app;
    app.sim = Simulation::create(2, 7, glm::vec3(LLM_GAME_SITE));
    // A copy, so the starting positions remain available for comparison after the world has moved
    // on.
    const WorldSnapshot first = *app.sim_snapshot();
    std::vector<uint32_t> own;
    for (uint32_t i = 0; i < first.faction.size(); ++i)
        if (first.faction[i] == 0) own.push_back(i);
    ASSERT_FALSE(own.empty());
    const DVec3 target = llm_game_east_of(first.normal[own[0]], 120.0);
    const auto [tlon, tlat] = llm_game_lonlat(target);
    // The build point lies 20 km from the landing site, far enough for the world to refuse the
    // MainBase.
    const auto [flon, flat] = llm_game_lonlat(llm_game_east_of(LLM_GAME_SITE, 20'000.0));

    FakeLlmServer server;
    // The first answer selects and moves in one batch, the second asks for the refused building,
    // and the third is plain text without a tool call.
    server.script("/api/v1/chat/completions",
                  {{200, json{{"choices", {{{"message", {{"role", "assistant"}, {"tool_calls", {
                       {{"id", "a"}, {"function", {{"name", "select"}, {"arguments", json{{"ids", own}}.dump()}}}},
                       {{"id", "b"}, {"function", {{"name", "move_to"},
                                                   {"arguments", json{{"lon", tlon}, {"lat", tlat}}.dump()}}}}}}}}}}}}.dump()},
                   {200, answer_with("build", json{{"kind", "MainBase"}, {"lon", flon}, {"lat", flat}}.dump())},
                   {200, R"({"choices":[{"message":{"role":"assistant","content":"WAIT"}}]})"}});
    llm_link::StartOutcome start;
    start.game_mode = 2;
    start.commanders.push_back({0, {server.base() + "/api/v1", "sk-game", "vendor/model", false}});
    app::start_llm_commanders(app, start, dir.string());

    const double before = glm::length(first.normal[own[0]] - target) * R;
    for (int step = 0; step < 150; ++step) {
        app.sim->step(1.0f / 30.0f);
        const WorldSnapshot snap = *app.sim_snapshot();
        app.last_snapshot_tick = snap.tick;
        // Must be read before the offer, because offering uses up the due cycle and the wait below
        // would then be skipped.
        const bool due = app::llm_observation_due(app, snap.tick);
        app::offer_llm_observations(app, snap, std::nullopt);
        // Lock-step for the test: wait for the answer of each observation.
        for (int i = 0; due && i < 500 && app::drain_llm_batches(app, snap) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        app.bus_exec();
    }
    app::stop_llm_sides(app);

    const WorldSnapshot last = *app.sim_snapshot();
    // Both distances are chords scaled by R, so the unit must have come at least 10 m nearer to a
    // point that began about 120 m away.
    EXPECT_LT(glm::length(last.normal[own[0]] - target) * R, before - 10.0);  // walking to the point
    ASSERT_TRUE(app.last_refusal[0].has_value());  // the far MainBase

    std::ifstream in(dir / "llm_side0.log");
    std::stringstream log;
    log << in.rdbuf();
    std::filesystem::remove_all(dir);
    const std::string text = log.str();
    std::vector<uint64_t> ticks;
    const std::regex obs_line("tick (\\d+): OBS ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), obs_line); it != std::sregex_iterator(); ++it)
        ticks.push_back(std::stoull((*it)[1]));
    // 150 steps at one observation per 15 ticks make 10 entries.
    ASSERT_EQ(ticks.size(), 10u) << text;
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 15u);
    EXPECT_NE(text.find("  TOOL: move_to "), std::string::npos);
    EXPECT_NE(text.find("  TOOL: build {\"kind\":\"MainBase\""), std::string::npos);
    // The doubled brace is fmt's escape for a single one, so deny has to be the last field of the
    // observation. The refusal text is inserted unescaped and matches only while it needs no JSON
    // escaping.
    EXPECT_NE(text.find(fmt::format(",\"deny\":[{},\"{}\"]}}", app.last_refusal[0]->tick, app.last_refusal[0]->text)),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace vesk

/*
 * Covers the application's side of model commanders: tool calls becoming bus commands, observation
 * and picture cycles, and the delayed refresh of the model catalogue. Some tests run real
 * commanders against a local fake server and poll for results, since answers arrive
 * asynchronously. Others put a bare side record into AppState and read its observation channel
 * directly, which makes each cycle exact. Cycle counters, requested captures and the refresh
 * deadline all live in AppState, so the order of calls on one app matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/hud/side_labels.h"
#include "app/remote/llm_sides.h"
#include "llm_link/base64_decode.h"
#include "llm_link/commander.h"
#include "llm_link/fake_llm_server.h"
#include "texture/image_codec.h"

namespace vesk {
namespace {

using json = nlohmann::json;
using test::FakeLlmServer;

// The process id and test name keep parallel runs apart. The destructor clears the folder even
// when a failed ASSERT leaves the test early.
struct TempDir {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vesk_llm_sides_" + std::to_string(::getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Six living units on one spot, so distance hides none of them. Side 0 owns ids 0, 1 and 4, side 1
// owns 2, 3 and 5.
WorldSnapshot field(uint64_t tick) {
    WorldSnapshot s;
    s.tick = tick;
    const uint8_t factions[] = {0, 0, 1, 1, 0, 1};
    for (uint8_t f : factions) {
        s.normal.push_back(DVec3(0.0, 0.0, 1.0));
        s.faction.push_back(f);
        s.state.push_back(0);
    }
    return s;
}

llm_link::StartOutcome one_side(const std::string& base, uint8_t side, bool images = false, uint8_t mode = 2) {
    llm_link::StartOutcome start;
    start.start_world = true;
    start.game_mode = mode;
    start.commanders.push_back({side, {base, "sk-test-key-0000", "vendor/model-" + std::to_string(side), images}});
    return start;
}

// The model selects 0, 2 and 4, but 2 belongs to the enemy, so only 0 and 4 reach the bus. move_to
// names no units and takes over that filtered selection.
TEST(LlmSides, ModelCallsReachTheBusAsTheSidesOwn) {
    FakeLlmServer server;
    server.script("/api/v1/chat/completions",
                  {{200, R"({"choices":[{"message":{"role":"assistant","tool_calls":[
        {"id":"a","function":{"name":"select","arguments":"{\"ids\":[0,2,4]}"}},
        {"id":"b","function":{"name":"move_to","arguments":"{\"lon\":0,\"lat\":0}"}},
        {"id":"c","function":{"name":"build","arguments":"{\"kind\":\"Reactor\",\"lon\":0,\"lat\":0}"}}]}}]})"}});
    TempDir dir;
    AppState app;
    // The base address ends in a slash while the scripted path has a single one before chat, so
    // the trailing slash must be trimmed when the two are joined.
    app::start_llm_commanders(app, one_side(server.base() + "/api/v1/", 0), dir.path.string());
    EXPECT_EQ(app::llm_side_label(app, 0), "model-0");
    EXPECT_FALSE(app::llm_side_label(app, 1));

    const WorldSnapshot snap = field(15);
    // Observations are 15 ticks apart: after the offer at tick 15, tick 29 is too early and tick
    // 30 is due.
    EXPECT_TRUE(app::llm_observation_due(app, 15));
    app::offer_llm_observations(app, snap, std::nullopt);
    EXPECT_FALSE(app::llm_observation_due(app, 29));
    EXPECT_TRUE(app::llm_observation_due(app, 30));
    // Polls for up to five seconds. bus_exec is not called, so the drained commands stay in the
    // queue for inspection.
    for (int i = 0; i < 500 && app.bus.records.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        app::drain_llm_batches(app, snap);
    }
    ASSERT_EQ(app.bus.records.size(), 3u);
    EXPECT_EQ(std::get<cmd::Select>(app.bus.records[0].command).ids, (std::vector<uint32_t>{0, 4}));
    const auto& order = std::get<cmd::MatchOrder>(app.bus.records[1].command);
    EXPECT_EQ(order.faction, 0);
    EXPECT_EQ(order.ids, (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(std::get<cmd::BuildAt>(app.bus.records[2].command).faction, 0);
    // The origin sets model commands apart from the player's own, which carry pc().
    for (const auto& r : app.bus.records) EXPECT_EQ(r.origin, CommandOrigin::remote(100));

    app::stop_llm_sides(app);
    std::ifstream in(dir.path / "llm_side0.log");
    std::stringstream log;
    log << in.rdbuf();
    // my_count is 3 for units 0, 1 and 4. The tool line keeps the model's arguments as sent,
    // including the enemy id that was filtered out.
    EXPECT_NE(log.str().find("=== START model=vendor/model-0 ===\ntick 15: OBS {\"tick\":15,\"my_count\":3,"), std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find("  TOOL: select {\"ids\":[0,2,4]}"), std::string::npos);
}

TEST(LlmSides, OnlyImageModelsGetThePicture) {
    FakeLlmServer server;
    server.script("/v1/chat/completions", {{200, R"({"choices":[]})"}});
    TempDir dir;
    AppState app;
    llm_link::StartOutcome start;
    start.game_mode = 4;
    start.commanders = {{0, {server.base() + "/v1", "k", "a/text", false}}, {1, {server.base() + "/v1", "k", "b/eyes", true}}};
    app::start_llm_commanders(app, start, dir.path.string());
    EXPECT_EQ(app::llm_side_label(app, 1), "eyes");
    EXPECT_FALSE(app::llm_next_cycle_takes_picture(app));  // the fourth cycle is the first with one
    // Setting the counter to 3 makes the next cycle the fourth; the offer below advances it, so
    // the cycle after that takes no picture again.
    app.llm_observation_cycles = 3;
    EXPECT_TRUE(app::llm_next_cycle_takes_picture(app));
    app::offer_llm_observations(app, field(15), std::string("QUJD"));
    EXPECT_FALSE(app::llm_next_cycle_takes_picture(app));
    for (int i = 0; i < 500 && server.requests().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    app::stop_llm_sides(app);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The two sides send independently and their requests may arrive in either order, so each is
    // recognised by its model. A picture turns the user message's content into an array of parts.
    for (const auto& r : requests) {
        const json body = json::parse(r.body);
        const bool eyes = body["model"] == "b/eyes";
        EXPECT_EQ(body["messages"][1]["content"].is_array(), eyes) << body["model"];
    }
}

// A side record whose observations the test receives itself.
llm_link::Receiver<llm_link::LlmObservation> watched_side(AppState& app, size_t record, uint8_t side, bool images) {
    // The channel holds one observation, so a test that checks every cycle has to receive before
    // the next one is offered.
    auto [tx, rx] = llm_link::make_channel<llm_link::LlmObservation>(1);
    llm_link::LlmSide s;
    s.observations = std::move(tx);
    s.side = side;
    s.image_input = images;
    s.model_id = "m";
    app.llm_side_records[record] = std::move(s);
    // rx is a structured binding, which a return statement does not move by itself, so the move
    // has to be explicit.
    return std::move(rx);
}

// Every fourth observation cycle asks for a capture of the frame and sends the picture of the
// capture this game asked for on its previous picture cycle, fitted into 800 px, to
// image-taking models only. A file already there before the game's first picture cycle (an
// earlier game's, 400 × 400) is never sent.
TEST(LlmSides, PictureCyclesAskForACaptureAndSendThisGamesPreviousOne) {
    TempDir dir;
    std::filesystem::create_directories(dir.path);
    const std::string view = (dir.path / "llm_view.png").string();
    // The three sizes tell the pictures apart: a stale file would come out as 400 × 400, this
    // game's capture as 800 × 450.
    const texture::Rgba8Image stale{400, 400, std::vector<uint8_t>(size_t{400} * 400 * 4, 30)};
    const texture::Rgba8Image capture{1600, 900, std::vector<uint8_t>(size_t{1600} * 900 * 4, 128)};
    ASSERT_TRUE(texture::write_image(view, stale));
    AppState app;
    auto eyes = watched_side(app, 0, 0, true);
    auto text = watched_side(app, 1, 1, false);
    // Cycle 4 asks for a capture and has none to send, cycle 8 sends the one written after cycle
    // 4, and cycle 12 finds no file because it was deleted after cycle 8.
    for (uint64_t cycle = 1; cycle <= 12; ++cycle) {
        app.screenshot_paths.clear();
        app::llm_frame_observations(app, field(15 * cycle), view);
        const bool picture_cycle = cycle % 4 == 0;
        EXPECT_EQ(app.screenshot_paths.size(), picture_cycle ? 1u : 0u) << cycle;
        if (picture_cycle) {
            EXPECT_EQ(app.screenshot_paths[0], view);
        }
        // The frame's end writes the capture asked for on cycle 4; cycle 8's never arrives.
        if (cycle == 4) {
            ASSERT_TRUE(texture::write_image(view, capture));
        }
        // Removed only after the cycle has run, so the picture being sent at cycle 8 has already
        // been read.
        if (cycle == 8) std::filesystem::remove(view);
        const auto seen = eyes.try_recv();
        ASSERT_TRUE(seen) << cycle;
        EXPECT_EQ(seen->screenshot.has_value(), cycle == 8) << cycle;
        if (cycle == 8) {
            const auto png = texture::decode_rgba8(test::base64_decode(*seen->screenshot));
            ASSERT_TRUE(png);
            // Fitting 1600 × 900 into 800 px halves both sides, giving 800 × 450.
            EXPECT_EQ(png->width, 800u);
            EXPECT_EQ(png->height, 450u);
        }
        const auto other = text.try_recv();
        ASSERT_TRUE(other) << cycle;
        EXPECT_FALSE(other->screenshot) << cycle;
    }
    // Not due: nothing asked, nothing sent.
    app::llm_frame_observations(app, field(15 * 12 + 3), view);
    EXPECT_FALSE(eyes.try_recv());
}

// A model game's start removes the capture and its camera file that an earlier game left; a
// file that appears before the new game's first picture cycle is not sent either.
TEST(LlmSides, ANewModelGameNeverSendsAnOlderCapture) {
    FakeLlmServer server;
    server.script("/v1/chat/completions", {{200, R"({"choices":[]})"}});
    TempDir dir;
    std::filesystem::create_directories(dir.path);
    const std::string view = (dir.path / "llm_view.png").string();
    const texture::Rgba8Image old{640, 480, std::vector<uint8_t>(size_t{640} * 480 * 4, 90)};
    AppState app;
    // An earlier game that got its pictures.
    auto first = watched_side(app, 0, 0, true);
    // The fourth cycle leaves a capture request on record in the app, which the next game must not
    // take for its own.
    for (uint64_t cycle = 1; cycle <= 4; ++cycle) app::llm_frame_observations(app, field(15 * cycle), view);
    ASSERT_TRUE(texture::write_image(view, old));
    { std::ofstream(view + ".json") << R"({"tick":60})"; }
    app::stop_llm_sides(app);

    app::start_llm_commanders(app, one_side(server.base() + "/v1", 0, true), dir.path.string(), view);
    EXPECT_FALSE(std::filesystem::exists(view));
    EXPECT_FALSE(std::filesystem::exists(view + ".json"));
    auto eyes = watched_side(app, 0, 0, true);  // in place of the started worker
    // Puts a file back after the start has cleaned up, so removal alone cannot make this test
    // pass; the new game must also know that it has not asked for a capture yet.
    ASSERT_TRUE(texture::write_image(view, old));
    app.llm_observation_cycles = 3;  // the next cycle takes a picture
    // Tick 15 has to be due again although the earlier game had reached tick 60.
    app::llm_frame_observations(app, field(15), view);
    const auto seen = eyes.try_recv();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->screenshot);
    EXPECT_EQ(app.screenshot_paths.back(), view) << "the new game asks for its own capture";
}

// Each keystroke pushes the refresh deadline back, so typing costs one request in total instead of
// one per character. Time is passed into llm_picker_tick, which lets the test step to the deadline
// without sleeping.
TEST(LlmSides, AKeyTypedInFortyKeystrokesFetchesOnceASecondAfterTheLast) {
    FakeLlmServer server;
    server.script("/api/v1/models", {{200, R"({"data":[{"id":"m"}]})"}});
    AppState app;
    // The spaces and the trailing slash must be trimmed, as the request target checked below
    // shows.
    app.llm_base_url = " " + server.base() + "/api/v1/ ";
    app::refresh_model_catalog(app, false);  // the picker's opening fetch
    app::refresh_model_catalog(app, false);  // same address: kept
    // The opening fetch has to finish before typing starts, so that the two requests arrive in a
    // known order.
    for (int i = 0; i < 500 && !app.llm_catalog->current()->finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string key;
    for (int i = 0; i < 40; ++i) {
        key += static_cast<char>('a' + i % 26);
        app.bus.push(cmd::LlmInput{0, key}, CommandOrigin::pc());
        app.bus_exec();
        app::llm_picker_tick(app, std::chrono::steady_clock::now());
    }
    ASSERT_TRUE(app.llm_refresh_due);
    // Copied out because the tick that fires the refresh clears the field.
    const Instant due = *app.llm_refresh_due;
    app::llm_picker_tick(app, due - std::chrono::milliseconds(1));
    EXPECT_TRUE(app.llm_refresh_due);
    app::llm_picker_tick(app, due);
    EXPECT_FALSE(app.llm_refresh_due);
    for (int i = 0; i < 500 && !app.llm_catalog->current()->finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 500 && server.requests().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto requests = server.requests();
    // One request from opening the picker and one for all forty keystrokes; the repeated refresh
    // with an unchanged address adds none.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].has_header("Authorization"));  // no key yet
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + key);
    EXPECT_EQ(requests[1].target, "/api/v1/models");

    // Only slashes, so nothing is left after trimming and the status asks for an address.
    app.llm_base_url = "///";
    app::refresh_model_catalog(app, true);
    EXPECT_EQ(app.llm_status, "ВВЕДИ URL ПРОВАЙДЕРА");
}

}  // namespace
}  // namespace vesk

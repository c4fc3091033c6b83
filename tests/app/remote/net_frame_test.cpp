// The frame's network and match-end steps without a window: the match verdict line and the
// exit after it, a network test's end, the match selection the frame shows, the match world start and the first
// playing frame of a match.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/app_state.h"
#include "app/remote/net_frame.h"
#include "app/world_start/world_config.h"
#include "connector/port_exchange.h"
#include "core/env.h"
#include "net_match/driver.h"
#include "sim_thread/sim_thread.h"
#include "simulation/state_hash.h"

using namespace vesk;
using namespace vesk::app;

namespace {

// Every switch world start reads that could change these tests, unset.
struct QuietStart {
    std::vector<std::unique_ptr<env::Override>> overrides;
    QuietStart() {
        for (const char* n :
             {"VESK_BENCH", "VESK_AUTOPLAY", "VESK_SCALECMP", "VESK_MAPTEST", "VESK_PERSIDE", "VESK_FOCUS", "VESK_SEED",
              "VESK_TERRAIN_BACKEND", "VESK_PACK_PATH", "VESK_ALT", "VESK_MOLASCAN", "VESK_NOENEMY", "VESK_BUSTEST",
              "VESK_HQPERF", "VESK_CEXDEMO", "VESK_WORKSHOPTEST", "VESK_GATESTAND", "VESK_SAVETEST",
              "VESK_BUILDPADTEST", "VESK_FUELTEST", "VESK_PERFTEST", "VESK_MARCHTEST", "VESK_LASERDEMO",
              "VESK_AIVSAI", "VESK_MATCH_LIMIT"})
            overrides.push_back(std::make_unique<env::Override>(n, std::nullopt));
    }
};

void join(AppState& s, uint64_t seed, uint8_t side) {
    s.net->match = std::make_unique<net_match::MatchFeed>(seed, side, net_match::Clock::now());
}

WorldSnapshot alive(uint64_t a, uint64_t b, uint64_t tick) {
    WorldSnapshot snap;
    snap.alive = {a, b};
    snap.tick = tick;
    return snap;
}

// Runs the verdict step over the frames and returns what it wrote to standard error.
std::string verdicts(AppState& s, std::initializer_list<WorldSnapshot> frames) {
    testing::internal::CaptureStderr();
    for (const WorldSnapshot& f : frames) match_verdict_step(s, f);
    return testing::internal::GetCapturedStderr();
}

TEST(MatchEndInTheFrame, TheLastUnitOfSideOneEndsTheGameOnceAndThreeHundredTicksLaterTheProcess) {
    QuietStart quiet;
    AppState s;
    EXPECT_EQ(verdicts(s, {alive(9, 3, 4000), alive(9, 0, 5000), alive(9, 0, 5001), alive(9, 0, 9000)}),
              "MATCH_RESULT winner=faction0 alive=9 enemy_alive=0 tick=5000\n");
    EXPECT_FALSE(match_end_due(s.match_end, 5300));
    EXPECT_TRUE(match_end_due(s.match_end, 5301));
    // The process ends through the loop's quit (exit code 0), after its threads have stopped.
    testing::internal::CaptureStderr();
    match_frame_step(s, alive(9, 0, 5301));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "матч показан — авто-выход\n");
    EXPECT_TRUE(s.quit);

    // Leaving the game forgets the end: the next game can end again.
    s.return_to_main_menu();
    EXPECT_FALSE(s.match_end.end_tick.has_value());
    EXPECT_FALSE(s.match_end.both_sides_seen);
}

TEST(MatchEndInTheFrame, MatchModeTimesOutAfterTheDefaultLimit) {
    QuietStart quiet;
    AppState s;
    s.match_flag = true;
    EXPECT_EQ(verdicts(s, {alive(12, 12, 36000)}), "");
    EXPECT_EQ(verdicts(s, {alive(12, 12, 36001), alive(12, 12, 36002)}),
              "MATCH_RESULT winner=faction2 alive=12 enemy_alive=12 tick=36001 reason=timeout\n");
}

TEST(MatchEndInTheFrame, NoLineWithoutAnEnemyOrInANetworkMatch) {
    QuietStart quiet;
    AppState sandbox;  // side 1 never spawned
    EXPECT_EQ(verdicts(sandbox, {alive(5, 0, 0), alive(5, 0, 5000), alive(3, 0, 100000)}), "");
    EXPECT_FALSE(match_end_due(sandbox.match_end, 100000));

    // A network match ends by the match driver's verdict, not by this line.
    AppState net;
    net.match_flag = true;
    join(net, 5, 0);
    EXPECT_EQ(verdicts(net, {alive(4, 4, 10), alive(4, 0, 5000), alive(4, 0, 40000)}), "");
    match_frame_step(net, alive(4, 0, 40000));  // no exit in a match
    EXPECT_FALSE(net.match_end.end_tick.has_value());
}

// A network test that asks the program to end ends it through the loop's quit with the driver's
// code (1 after a lost connection), not from inside the frame.
TEST(MatchEndInTheFrame, ANetworkTestsEndQuitsTheLoopWithTheDriversCode) {
    QuietStart quiet;
    for (const int code : {1, 0}) {  // 1 first: an exit from inside the frame fails the test binary
        AppState s;
        s.match_flag = true;
        join(s, 5, 0);
        s.net->exit_code = code;
        net_match_step(s, nullptr);
        EXPECT_TRUE(s.quit) << code;
        EXPECT_EQ(s.quit_code, code);
    }
}

TEST(MatchSelection, TheFrameShowsTheMatchSelectionInsteadOfTheWorlds) {
    WorldSnapshot snap;
    snap.selected = {0, 1, 0, 0, 0};
    snap.selected_count = 1;
    AppState single;
    show_match_selection(single, snap);  // outside a match the world's marks stay
    EXPECT_EQ(snap.selected, (std::vector<uint8_t>{0, 1, 0, 0, 0}));
    EXPECT_EQ(snap.selected_count, 1u);

    AppState s;
    join(s, 1, 1);
    s.net->match->selection = {3, 99, 3, 0};  // unknown and repeated ids count nothing
    show_match_selection(s, snap);
    EXPECT_EQ(snap.selected, (std::vector<uint8_t>{1, 0, 0, 1, 0}));
    EXPECT_EQ(snap.selected_count, 2u);
}

TEST(MatchWorldStart, OneMatchSeedGivesOneWorldWithoutShiftOrEnemy) {
    QuietStart quiet;
    // A peer's own switches do not shape the match world.
    env::Override seed("VESK_SEED", "1234");
    env::Override focus("VESK_FOCUS", "40,-20");
    env::Override per_side("VESK_PERSIDE", "7");
    AppState a, b;
    join(a, 777, 0);
    join(b, 777, 1);
    testing::internal::CaptureStderr();
    a.start_world(false);
    b.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(a.sim && b.sim);
    EXPECT_EQ(state_hash(*a.sim), state_hash(*b.sim));
    EXPECT_EQ(a.world_seed, 777u);
    EXPECT_EQ(*a.start_focus, DEFAULT_START);  // default start, not shifted
    EXPECT_EQ(log.find("СТАРТ сдвинут"), std::string::npos) << log;
    EXPECT_FALSE(a.enemy_base.has_value());
    EXPECT_FALSE(a.pack_terrain);
    EXPECT_EQ(a.sim->units.size(), 2u);  // one unit a side
    EXPECT_EQ(a.sim->match_mode, 1);
    EXPECT_EQ(a.sim->match_limit_ticks, 36000u);
    for (const auto& side : a.sim->factions) {
        EXPECT_EQ(side.resources.metal, 250.0f);
        EXPECT_EQ(side.resources.regolith, 230.0f);
    }

    AppState other;
    join(other, 778, 0);
    other.start_world(false);
    EXPECT_NE(state_hash(*other.sim), state_hash(*a.sim));
}

// The first playing frame: a deposit request outside a match (the anchor moves to the camera),
// none in a match. A match world's thread waits for the match clock, then runs to the first
// bucket's limit (3·0 + 8) and no further.
TEST(MatchPlayingStart, NoDepositRequestInAMatchAndTheThreadKeepsToTheMatchClock) {
    QuietStart quiet;
    using namespace std::chrono_literals;
    const auto tick_after = [](AppState& s, std::chrono::milliseconds wait) {
        std::this_thread::sleep_for(wait);
        return s.sim_thread->snapshot().tick;
    };
    AppState single;
    single.start_world(false);
    single.playing = true;
    single.regen_distance = 1.0;  // far from the camera: a request is due
    ASSERT_TRUE(single.playing_frame_start(0.0f));
    EXPECT_EQ(single.regen_distance, single.camera.distance);

    AppState waiting;
    join(waiting, 777, 0);
    waiting.start_world(false);
    waiting.playing = true;
    waiting.regen_distance = 1.0;
    ASSERT_TRUE(waiting.playing_frame_start(0.0f));
    EXPECT_EQ(waiting.regen_distance, 1.0);
    ASSERT_TRUE(waiting.sim_thread.has_value());

    AppState running;
    join(running, 777, 0);
    running.net->match->clock_started = true;
    running.net->match->clock_start = net_match::Clock::now() - 10s;
    running.start_world(false);
    running.playing = true;
    ASSERT_TRUE(running.playing_frame_start(0.0f));

    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (running.sim_thread->snapshot().tick < 8 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(tick_after(running, 300ms), 8u);
    EXPECT_EQ(tick_after(waiting, 0ms), 0u);
    EXPECT_GT(tick_after(single, 0ms), 8u);  // the same wait runs a free world further
    for (AppState* s : {&single, &waiting, &running}) s->sim_thread->stop();
}

// A module connected on side 1's port in a local game takes the side from the built-in AI,
// in the world the frame holds and in the one on the simulation thread; the AI takes it back
// when the module leaves. In a network match a port acts for the player and nothing stands aside.
TEST(ModuleSides, SideOnesAiStandsAsideWhileAModuleIsConnectedOnItsPort) {
    using namespace std::chrono_literals;
    AppState s;
    s.command_ports = connector::open_ports(std::nullopt, std::string("0"));
    ASSERT_EQ(s.command_ports.size(), 1u);
    s.sim = Simulation::create(2, 7, glm::vec3(0.0f, 0.0f, 1.0f));
    const auto step_until = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            module_sides_step(s);
            s.command_ports[0].port->send_state(connector::empty_state(1));  // lets the port see a close
            std::this_thread::sleep_for(2ms);
        }
        return done();
    };
    module_sides_step(s);
    EXPECT_EQ(s.sim->ai_standby, (std::array<uint8_t, 2>{0, 0}));

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(s.command_ports[0].port->port());
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_TRUE(step_until([&] { return s.sim->ai_standby[1] == 1; }));
    EXPECT_EQ(s.sim->ai_standby[0], 0);

    join(s, 5, 1);
    module_sides_step(s);
    EXPECT_EQ(s.sim->ai_standby[1], 0) << "a network match's port acts for the player";
    s.net->match.reset();

    // On the thread: the world's side-1 standby as its steps see it.
    std::atomic<int> standby{-1};
    sim_thread::SpawnOptions options;
    options.on_step = [&](const Simulation& w) { standby.store(w.ai_standby[1]); };
    s.sim->ai_standby[1] = 0;
    s.sim_thread = sim_thread::SimThread::spawn(std::move(*s.sim), sim_thread::WorldOrigin{}, std::move(options));
    s.sim.reset();
    EXPECT_TRUE(step_until([&] { return standby.load() == 1; }));
    ::close(fd);
    EXPECT_TRUE(step_until([&] { return standby.load() == 0; })) << "the module left: the AI takes the side back";
    s.sim_thread->stop();
}

}  // namespace

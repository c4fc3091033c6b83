// The frame's network and match-end steps without a window: the match verdict line and the
// exit after it, a network test's end, the match selection the frame shows (its marks and the
// unit card), the match world start and the first playing frame of a match.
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
#include <numbers>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/app_fixture.h"
#include "app/app_state.h"
#include "app/frame/frame_notices.h"
#include "app/remote/net_frame.h"
#include "app/world_start/world_config.h"
#include "bus/bus_query.h"
#include "connector/port_exchange.h"
#include "core/env.h"
#include "menu/unit_card.h"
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

// In a match the world's own selection stays empty; the unit card still shows the first unit
// of the match selection in unit order, with the order, task and target only the world knows,
// and no unit once the selection is cleared. The match clock has not started: the world does
// not step, and the card follows the selection all the same.
TEST(MatchSelection, TheUnitCardShowsTheFirstUnitOfTheMatchSelection) {
    QuietStart quiet;
    using namespace std::chrono_literals;
    AppState s;
    join(s, 777, 0);
    s.start_world(false);
    s.playing = true;
    ASSERT_TRUE(s.playing_frame_start(0.0f));
    ASSERT_TRUE(s.sim_thread.has_value());
    AppState same;  // the same match world, kept in the frame to read the unit from
    join(same, 777, 0);
    same.start_world(false);
    const std::vector<uint32_t> zero = {0};
    const std::optional<FocusUnit> want = same.sim->focus_unit_among(zero);
    ASSERT_TRUE(want.has_value());

    const auto frames_until = [&](const std::function<bool(const WorldSnapshot&)>& done) {
        std::shared_ptr<const WorldSnapshot> snap;
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < give_up) {
            snap = s.playing_frame_start(0.0f);
            if (snap && done(*snap)) break;
            std::this_thread::sleep_for(5ms);
        }
        return snap;
    };
    s.bus.push(cmd::Select{{1, 0, 1}, false}, CommandOrigin::pc());
    auto snap = frames_until([](const WorldSnapshot& w) { return w.focus_unit.has_value(); });
    ASSERT_TRUE(snap && snap->focus_unit);
    EXPECT_EQ(snap->tick, 0u);
    EXPECT_EQ(snap->focus_unit, want);
    EXPECT_EQ(snap->selected_count, 2u);
    std::vector<std::string> card;
    for (const menu::CardLine& l : menu::unit_card_lines(unit_card_info(*snap, s.own_side, 0.0f, 0.0f)))
        card.push_back(l.text);
    ASSERT_GE(card.size(), 3u);
    EXPECT_EQ(card[0], "ТИК 0 ЮНИТОВ 2 ВЫДЕЛЕНО 2");
    EXPECT_TRUE(card[1].starts_with("ЮНИТ 0 ")) << card[1];
    EXPECT_NE(card[1].find(" ПРИКАЗ "), std::string::npos) << card[1];
    EXPECT_TRUE(card[2].starts_with("РОЛЬ: ")) << card[2];

    s.bus.push(cmd::ClearSelection{}, CommandOrigin::pc());
    snap = frames_until([](const WorldSnapshot& w) { return !w.focus_unit.has_value(); });
    ASSERT_TRUE(snap);
    EXPECT_FALSE(snap->focus_unit.has_value());
    EXPECT_EQ(snap->selected_count, 0u);
    s.sim_thread->stop();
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
    // The frame's side step until the world (or, before its thread runs, the port) shows the
    // change: bounded by the world's ticks while it steps, by its stall bound before.
    const auto step_until = [&](const std::function<bool()>& done) {
        return test::frames_until_world_ticks(s, 90, [&] {
            module_sides_step(s);
            s.command_ports[0].port->send_state(connector::empty_state(1));  // lets the port see a close
        }, done);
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

// A program that plays side 1 alone through VESK_CONNECT2 in a local game, on a socket of its
// own thread: what it saw and did. It plays for a span of the world's time, not of the wall
// clock's: on a crowded machine the world steps in fewer wall seconds' worth of states, and the
// program simply reads more slowly.
struct SideOneModule {
    // The walk of 20 m takes about 150 ticks and the build a few states more; this is ten times that.
    static constexpr uint64_t PLAY_TICKS = 1800;
    // The status of a unit that has no order (simulation/status.h).
    static constexpr int AWAITING_ORDERS = 20;
    // Without a state this long the world or the port has stalled: the program gives up.
    static constexpr int STALL_S = 120;

    std::atomic<bool> done{false};
    bool own_unit_in_first_state = false;
    double moved_m = 0.0;
    bool built = false;
    std::string last_deny;
    std::string trace;  // the states: their ticks, the unit's distance from its start and status
    std::string ended;  // why the program stopped

    void play(uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        timeval tv{STALL_S, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) converse(fd);
        else ended = "no connection";
        ::close(fd);
        done = true;
    }

private:
    std::string carry;
    std::string last_seen;  // the distance and status of the last state, whose line is still open
    uint64_t last_seen_from = 0;

    // States that saw the same are one line: "ticks 60–1815: 3.43 m …".
    void note(uint64_t tick, double distance, const std::string& status) {
        const std::string seen = fmt::format("{:.2f} m from the start, status {}", distance, status);
        if (seen == last_seen && !trace.empty()) {
            trace.erase(trace.rfind("  tick"));
            trace += fmt::format("  ticks {}–{}: {}\n", last_seen_from, tick, seen);
            return;
        }
        last_seen = seen;
        last_seen_from = tick;
        trace += fmt::format("  tick {}: {}\n", tick, seen);
    }

    std::optional<nlohmann::json> read_state(int fd) {
        char buf[8192];
        while (carry.find('\n') == std::string::npos) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                ended = n < 0 ? fmt::format("no state for {} s", STALL_S) : "the port closed";
                return std::nullopt;
            }
            carry.append(buf, static_cast<size_t>(n));
        }
        const size_t lf = carry.find('\n');
        const std::string line = carry.substr(0, lf);
        carry.erase(0, lf + 1);
        return nlohmann::json::parse(line);
    }
    static void answer(int fd, const std::string& commands) {
        const std::string line = R"({"commands":[)" + commands + "]}\n";
        (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    }
    static DVec3 at(const nlohmann::json& entry) { return direction_of_lonlat(entry[1].get<double>(), entry[2].get<double>()); }
    static std::string lonlat(const DVec3& p) {
        return fmt::format(R"("lon":{:.7f},"lat":{:.7f})", longitude_deg_of(p), latitude_deg_of(p));
    }

    void converse(int fd) {
        auto state = read_state(fd);
        if (!state || (*state)["my_faction"] != 1) return;
        std::optional<uint32_t> unit;
        DVec3 start{0.0, 0.0, 1.0};
        for (const auto& u : (*state)["units"])
            if (u[3] == 1) {
                unit = u[0].get<uint32_t>();
                start = at(u);
                break;
            }
        own_unit_in_first_state = unit.has_value();
        if (!unit) return;
        const uint64_t first_tick = (*state)["tick"].get<uint64_t>();
        const TangentBasis b = tangent_basis(start);
        const DVec3 target = offset_on_sphere(start, b.east, b.north, 40.0 / R, 0.0);
        const std::string walk = fmt::format(R"({{"op":"select","ids":[{}]}},{{"op":"move",{}}})", *unit, lonlat(target));
        answer(fd, walk);

        // Once it has walked, it lays a headquarters: a ring of sites around where it stands,
        // one per state, until its state lists the building at one of them.
        std::vector<DVec3> asked;
        for (;;) {
            state = read_state(fd);
            if (!state) return;
            const uint64_t tick = (*state)["tick"].get<uint64_t>();
            if (state->contains("deny")) last_deny = (*state)["deny"][1].get<std::string>();
            DVec3 here = start;
            std::string status = "absent";
            bool awaiting_orders = false;
            for (const auto& u : (*state)["units"])
                if (u[0] == *unit) {
                    here = at(u);
                    status = u[4].dump();
                    awaiting_orders = u[4] == AWAITING_ORDERS;
                }
            const double distance = ground_distance_m(here, start);
            moved_m = std::max(moved_m, distance);
            note(tick, distance, status);
            for (const auto& bld : (*state)["buildings"])
                for (const DVec3& site : asked)
                    built = built || (bld[4] == 1 && ground_distance_m(at(bld), site) < 2.0);
            if (built) return;
            if (tick > first_tick + PLAY_TICKS) {
                ended = fmt::format("{} ticks of the world played", PLAY_TICKS);
                return;
            }
            // The world drops a move that gains nothing on its target for 46 ticks within the
            // arrival radius (50 m for one unit): a detour around a rock on the way can do that.
            // Like any program, this one orders the walk again when its unit stands short.
            if (moved_m < 20.0) {
                answer(fd, awaiting_orders ? walk : "");
                continue;
            }
            const size_t n = asked.size();
            const double r = 25.0 + 10.0 * static_cast<double>(n / 8);
            const double angle = static_cast<double>(n % 8) * std::numbers::pi / 4.0;
            const TangentBasis t = tangent_basis(here);
            asked.push_back(offset_on_sphere(here, t.east, t.north, r * std::cos(angle) / R, r * std::sin(angle) / R));
            answer(fd, fmt::format(R"({{"op":"build","kind":"MainBase",{}}})", lonlat(asked.back())));
        }
    }
};

// A local game in which a program plays side 1 alone through its port while the player's
// camera looks at side 0's start: its first state lists its unit, which its orders move, and
// it lays its own headquarters. The frames run until the program stops, which it does within
// its span of the world's ticks (or when the world stalls). In the world of seed 684 a rock
// stands 6 m east of side 1's unit, in the way of its walk: the world drops the first order
// on the detour, and the program must order the walk again.
TEST(ModuleGame, ASideOneModuleSeesItsUnitFromTheFirstStateMovesItAndBuilds) {
    QuietStart quiet;
    env::Override seed("VESK_SEED", "684");
    using namespace std::chrono_literals;
    AppState s;
    s.command_ports = connector::open_ports(std::nullopt, std::string("0"));
    ASSERT_EQ(s.command_ports.size(), 1u);
    s.start_world(false);
    ASSERT_TRUE(s.sim.has_value());
    s.playing = true;

    SideOneModule module;
    std::thread program([&] { module.play(s.command_ports[0].port->port()); });
    // The side is the program's before the world's first step.
    const auto connected_by = std::chrono::steady_clock::now() + 60s;
    while (!s.command_ports[0].port->module_connected() && !module.done && std::chrono::steady_clock::now() < connected_by)
        std::this_thread::sleep_for(2ms);
    std::optional<bool> camera_shows_side_one;
    while (!module.done) {
        if (const auto snap = s.playing_frame_start(0.0f)) {
            if (!camera_shows_side_one)
                camera_shows_side_one =
                    !bus_query::visible_units(&*snap, s.camera, uint8_t{1}).units.empty();
            app::command_ports_frame(s, &*snap);
        }
        std::this_thread::sleep_for(5ms);
    }
    const uint64_t world_tick = s.sim_thread->snapshot().tick;
    s.sim_thread->stop();
    s.command_ports.clear();
    program.join();

    const std::string story = fmt::format("the program stopped: {}; the world at tick {}; its states:\n{}", module.ended,
                                          world_tick, module.trace);
    EXPECT_EQ(camera_shows_side_one, false) << "the camera must not show side 1 for the case to mean anything";
    EXPECT_TRUE(module.own_unit_in_first_state) << story;
    EXPECT_GE(module.moved_m, 20.0) << story;
    EXPECT_TRUE(module.built) << module.last_deny;
}

}  // namespace

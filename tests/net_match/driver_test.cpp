/*
 * Drives the per-frame entry point of a networked match and checks which commands, tick limits and
 * status texts come out. A rig hands parsed server lines to the session's inbox, then calls the
 * frame function with a chosen time. That call drains the inbox, feeds the simulation through
 * three callbacks, and the callbacks record what they were given. Time is passed in as an offset
 * from a fixed start, so waits of many seconds cost nothing; real waiting happens only where a
 * socket or a connection attempt must make progress. The reconnect tests add a local fixture
 * server, whose address must be set on the session before the link is dropped.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <thread>
#include <vector>

#include "core/env.h"
#include "core/log.h"
#include "fixture_server.h"
#include "full_link.h"
#include "net_match/driver.h"
#include "net_match/payloads.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

// Wraps one command payload as the array that a C line carries; an empty half is written as "[]"
// and still counts as arrived.
std::string body(const std::string& payload) { return "[" + payload + "]"; }

// What the driver asked of the simulation.
struct SimRecord {
    // Commands pile up over all frames of a test, so an index or size here refers to the whole
    // run, not to the last frame.
    std::vector<TimedCommand> commands;
    // Kept in call order, so back() is the limit now in force.
    std::vector<uint64_t> limits;
    std::vector<Clock::time_point> starts;
    // The callbacks capture this record by address, so it must stay in place and outlive the
    // returned control.
    SimControl control() {
        return {[this](std::vector<TimedCommand> b) { commands.insert(commands.end(), b.begin(), b.end()); },
                [this](uint64_t l) { limits.push_back(l); },
                [this](Clock::time_point t) { starts.push_back(t); }};
    }
};

// A session joined to game 77 on a local socket pair; lines are handed to its inbox directly.
struct Rig {
    NetSession s;
    SimRecord sim;
    // Declared after sim because its initializer calls into it; members are initialized in
    // declaration order.
    SimControl control = sim.control();
    std::vector<std::string> printed;
    // The far end of the socket pair, owned by the rig and closed in its destructor; the near end
    // goes to the connection.
    int peer_fd = -1;
    // Origin of all frame times: a test's 30s means t0 + 30s, whatever the real clock says.
    Clock::time_point t0 = Clock::now();

    // The socket pair is checked with EXPECT because gtest's ASSERT macros return from the
    // function, which a constructor does not permit.
    explicit Rig(uint8_t side = 0) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer_fd = fds[1];
        s.connection = std::make_unique<MatchConnection>(std::make_shared<SharedSocket>(fds[0]), "127.0.0.1:1",
                                                          std::make_shared<Inbox>(), t0);
        s.print = [this](const std::string& l) { printed.push_back(l); };
        s.server = "127.0.0.1:1";
        join_match(s, 77, side, t0);
    }
    ~Rig() {
        // The session is emptied first, so it lets go of its connection while the peer end is
        // still open.
        s = NetSession{};
        ::close(peer_fd);
    }
    void line(ServerLine l) { s.connection->inbox()->push(std::move(l)); }
    // Always passes a simulation control; a test that needs none calls net_match_frame itself with
    // nullptr.
    void frame(Clock::duration at, FrameView view = {}) { net_match_frame(s, view, &control, t0 + at); }
    void go(Clock::duration at = 0s) {
        // The name before :: is looked up among namespaces and types only, so line:: still means
        // the namespace inside a class that has a method called line.
        line(line::StartClock{});
        frame(at);
    }
};

// Side 1's half is delivered first and side 0's second, yet side 0's command must come out first:
// the order within a bucket depends on the side, not on arrival, so both players simulate the same
// sequence.
TEST(NetMatchFrame, ABucketRunsOnlyWhenBothHalvesArrivedSideZeroFirst) {
    Rig r;
    r.go();
    r.line(line::C{body(move_payload({2}, {0.0, 0.0, 1.0})), 0, 1});
    r.frame(10ms);
    EXPECT_TRUE(r.sim.commands.empty());
    // Bucket 0 runs at tick 9, so the simulation may go no further than tick 8 until it is
    // complete. Each finished bucket adds 3 ticks, which gives the 11 below.
    EXPECT_EQ(r.sim.limits.back(), 8u);
    r.line(line::C{body(gather_payload({1}, 3)), 0, 0});
    r.frame(20ms);
    ASSERT_EQ(r.sim.commands.size(), 2u);
    EXPECT_EQ(r.sim.commands[0].tick, 9u);
    EXPECT_EQ(r.sim.commands[1].tick, 9u);
    EXPECT_EQ(std::get<cmd::Gather>(r.sim.commands[0].command).faction, 0);
    EXPECT_EQ(r.sim.commands[0].origin, CommandOrigin::remote(0));
    EXPECT_EQ(std::get<cmd::MatchOrder>(r.sim.commands[1].command).faction, 1);
    EXPECT_EQ(r.sim.commands[1].origin, CommandOrigin::remote(1));
    EXPECT_EQ(r.sim.limits.back(), 11u);
}

// Without a control the complete bucket stays held and next_bucket does not advance; the next
// frame that has one delivers it at the same tick 9, so nothing is lost.
TEST(NetMatchFrame, BucketsWaitWhileNoSimulationThreadExists) {
    Rig r;
    r.go();
    r.line(line::C{body(move_payload({2}, {0.0, 0.0, 1.0})), 0, 0});
    r.line(line::C{"[]", 0, 1});
    net_match_frame(r.s, FrameView{}, nullptr, r.t0 + 10ms);
    EXPECT_EQ(r.s.match->next_bucket, 0u);
    EXPECT_EQ(r.s.match->inbox_buckets.size(), 1u);
    r.frame(20ms);
    EXPECT_EQ(r.s.match->next_bucket, 1u);
    ASSERT_EQ(r.sim.commands.size(), 1u);
    EXPECT_EQ(r.sim.commands[0].tick, 9u);
}

TEST(NetMatchFrame, AHeldBucketWaitsForTheIncompleteOneBeforeIt) {
    Rig r;
    r.go();
    for (uint64_t b = 0; b < 4; ++b) {
        r.line(line::C{"[]", b, 0});
        r.line(line::C{"[]", b, 1});
    }
    r.line(line::C{"[]", 4, 0});
    r.line(line::C{"[]", 5, 0});
    r.line(line::C{"[]", 5, 1});
    r.frame(10ms);
    // Buckets 0 to 3 are complete: 8 + 4 * 3 = 20. Bucket 5 is complete too but may not overtake
    // bucket 4.
    EXPECT_EQ(r.sim.limits.back(), 20u);
    r.line(line::C{"[]", 4, 1});
    r.frame(20ms);
    // The missing half releases buckets 4 and 5 in a single frame: 8 + 6 * 3 = 26.
    EXPECT_EQ(r.sim.limits.back(), 26u);
}

TEST(NetMatchFrame, DuplicateAndStaleCLinesAreDropped) {
    Rig r;
    r.go();
    r.line(line::C{body(move_payload({1}, {0.0, 0.0, 1.0})), 0, 0});
    r.line(line::C{body(move_payload({9}, {0.0, 0.0, 1.0})), 0, 0});  // duplicate: the first counts
    r.line(line::C{"[]", 0, 1});
    r.frame(10ms);
    ASSERT_EQ(r.sim.commands.size(), 1u);
    EXPECT_EQ(std::get<cmd::MatchOrder>(r.sim.commands[0].command).ids, std::vector<uint32_t>{1});
    r.line(line::C{body(move_payload({5}, {0.0, 0.0, 1.0})), 0, 0});  // stale
    // Bucket 0 has already run, so even a fresh pair of halves for it is dropped and leaves no
    // entry behind.
    r.line(line::C{body(move_payload({5}, {0.0, 0.0, 1.0})), 0, 1});
    r.frame(20ms);
    EXPECT_EQ(r.sim.commands.size(), 1u);
    EXPECT_TRUE(r.s.match->inbox_buckets.empty());
}

// Counts matching log lines, not occurrences: a line holding the text twice adds one.
size_t count_lines(const log::Capture& cap, std::string_view needle) {
    size_t n = 0;
    for (const auto& l : cap.lines()) n += l.find(needle) != std::string::npos;
    return n;
}

// A bucket is listed as soon as either half is held, complete or not.
std::vector<uint64_t> held_buckets(const MatchFeed& m) {
    std::vector<uint64_t> out;
    for (const auto& [bucket, parts] : m.inbox_buckets) out.push_back(bucket);
    return out;
}

// A server relaying far-future buckets must not grow the held buckets without bound: at most
// 600 (one minute) past the next needed bucket are kept, the window moving with it.
TEST(NetMatchFrame, CLinesMoreThan600BucketsAheadAreDroppedWithOneWarningPerLink) {
    constexpr std::string_view warning = "C-строки дальше 600 бакетов вперёд отброшены";
    testing::FixtureServer server;
    log::Capture cap;
    Rig r;
    r.s.server = server.address();
    r.go();
    // With next_bucket at 0, 600 is the last bucket kept and 601 the first dropped. UINT64_MAX
    // covers a distance check that could wrap around.
    for (const uint64_t b : {uint64_t{600}, uint64_t{601}, uint64_t{5000}, UINT64_MAX}) r.line(line::C{"[]", b, 1});
    r.frame(10ms);
    EXPECT_EQ(held_buckets(*r.s.match), std::vector<uint64_t>{600});
    EXPECT_EQ(count_lines(cap, warning), 1u);

    r.line(line::C{"[]", 0, 0});
    r.line(line::C{"[]", 0, 1});
    r.frame(20ms);
    ASSERT_EQ(r.s.match->next_bucket, 1u);
    // next_bucket is now 1, so the window ends at 601: that one is kept and 602 is dropped, with
    // no second warning on the same link.
    for (const uint64_t b : {uint64_t{601}, uint64_t{602}}) r.line(line::C{"[]", b, 0});
    r.frame(30ms);
    EXPECT_EQ(held_buckets(*r.s.match), (std::vector<uint64_t>{600, 601}));
    EXPECT_EQ(count_lines(cap, warning), 1u);

    // A new link warns once more.
    r.line(line::Disconnected{"сервер закрыл соединение (EOF)"});
    r.frame(1s);
    // The connection attempt finishes in real time, so the frame is repeated at the same match
    // time until a connection appears.
    ASSERT_TRUE(server.wait_for([&] {
        r.frame(1s);
        return r.s.connection != nullptr;
    }));
    for (const uint64_t b : {uint64_t{700}, uint64_t{800}}) r.line(line::C{"[]", b, 0});
    r.frame(2s);
    // Held buckets survive the change of link; 700 and 800 are both dropped but add only one
    // warning between them.
    EXPECT_EQ(held_buckets(*r.s.match), (std::vector<uint64_t>{600, 601}));
    EXPECT_EQ(count_lines(cap, warning), 2u);
}

TEST(NetMatchFrame, AMoveForBucketTwelveRunsAtTick45ForItsSide) {
    Rig r;
    r.go();
    // Buckets run strictly in order, so the twelve before bucket 12 must be complete first. Its
    // tick is then 9 + 12 * 3 = 45.
    for (uint64_t b = 0; b < 12; ++b) {
        r.line(line::C{"[]", b, 0});
        r.line(line::C{"[]", b, 1});
    }
    r.line(line::C{"[]", 12, 0});
    // Checked before the dereference below, which would be undefined on an empty result.
    ASSERT_TRUE(parse_server_line(R"(C 12 1 [{"op":"move","ids":[4],"lon":0,"lat":90}])"));
    r.line(*parse_server_line(R"(C 12 1 [{"op":"move","ids":[4],"lon":0,"lat":90}])"));
    r.frame(10ms);
    ASSERT_EQ(r.sim.commands.size(), 1u);
    const auto& c = r.sim.commands[0];
    EXPECT_EQ(c.tick, 45u);
    EXPECT_EQ(c.origin, CommandOrigin::remote(1));
    const auto& o = std::get<cmd::MatchOrder>(c.command);
    EXPECT_EQ(o.faction, 1);
    EXPECT_EQ(o.ids, std::vector<uint32_t>{4});
    EXPECT_NEAR(o.target.x, 0.0, 1e-12);
    // Latitude 90 lands on +y, so y is the polar axis; the tolerance absorbs the rounding of the
    // trigonometry.
    EXPECT_NEAR(o.target.y, 1.0, 1e-12);
    EXPECT_NEAR(o.target.z, 0.0, 1e-12);
}

TEST(NetMatchFrame, PeerLeftBeforeGoWinsStartsTheClockAndLiftsTheLimit) {
    Rig r;
    r.line(line::PeerLeft{});
    r.frame(1s, FrameView{321, std::nullopt});
    ASSERT_FALSE(r.printed.empty());
    EXPECT_EQ(r.printed.back(), "NETMATCH_RESULT СОПЕРНИК ВЫШЕЛ — ПОБЕДА (тик 321)");
    EXPECT_TRUE(r.s.match->over);
    EXPECT_EQ(r.sim.limits.back(), UINT64_MAX);
    ASSERT_EQ(r.sim.starts.size(), 1u);
    // No GO ever came, so the clock starts at the time of the frame that handled the departure.
    EXPECT_EQ(r.sim.starts[0], r.t0 + 1s);
}

TEST(NetMatchFrame, FourLaggingAcksInOneSecondMoveTheSendClockOnce) {
    Rig r;
    r.go(0s);
    // Copied by value, since the frames below change the stored start.
    const auto start_before = *r.s.match->shared()->state.start;
    for (int i = 0; i < 4; ++i) {
        r.line(line::Ack{static_cast<uint64_t>(i), 100});
        // The frames fall at 1000, 1200, 1400 and 1600 ms, all within one second, so the start
        // shifts by a single 8 ms step while acked still follows each line up to 3.
        r.frame(1000ms + i * 200ms);
    }
    EXPECT_EQ(*r.s.match->shared()->state.start - start_before, Clock::duration(8ms));
    EXPECT_EQ(r.s.match->shared()->state.acked, 3u);
}

TEST(NetMatchFrame, TimeVerdictIsToldFromEachSide) {
    // The last two numbers are the counts of side 0 and side 1. The text puts the reader's own
    // count first, so side 1 reads 7 against 12.
    const MatchVerdict v{36001, 12, 7};
    EXPECT_EQ(verdict_text(v, 1), "ПОРАЖЕНИЕ ПО ВРЕМЕНИ: 7 ПРОТИВ 12");
    EXPECT_EQ(verdict_text(v, 0), "ПОБЕДА ПО ВРЕМЕНИ: 12 ПРОТИВ 7");
    EXPECT_EQ(verdict_text({1, 3, 3}, 0), "НИЧЬЯ ПО ВРЕМЕНИ: 3 ПРОТИВ 3");
    EXPECT_EQ(verdict_text({1, 0, 0}, 0), "НИЧЬЯ: ОБЕ АРМИИ УНИЧТОЖЕНЫ");
    EXPECT_EQ(verdict_text({1, 0, 2}, 0), "ПОРАЖЕНИЕ: ТВОИ ТЕССАРИНЫ УНИЧТОЖЕНЫ");
    EXPECT_EQ(verdict_text({1, 0, 2}, 1), "ПОБЕДА: ВСЕ ТЕССАРИНЫ СОПЕРНИКА УНИЧТОЖЕНЫ");

    Rig r(1);
    r.go();
    r.frame(1s, FrameView{36001, v});
    ASSERT_FALSE(r.printed.empty());
    EXPECT_EQ(r.printed.back(), "NETMATCH_RESULT ПОРАЖЕНИЕ ПО ВРЕМЕНИ: 7 ПРОТИВ 12 (тик 36001)");
    EXPECT_EQ(r.sim.limits.back(), UINT64_MAX);
    r.frame(2s, FrameView{36002, v});
    EXPECT_EQ(r.printed.size(), 1u);  // declared once
}

TEST(NetMatchFrame, NettestExitCodeSaysWhetherTheLinkWasLost) {
    env::Override on("VESK_NETTEST", "1");
    {
        Rig r;
        r.go();
        r.frame(1s, FrameView{100, MatchVerdict{100, 5, 0}});
        // The result came at 1s and the exit code appears only when more than 8 s have passed:
        // exactly 9s is too early, 1 ms later is enough.
        r.frame(9s);
        EXPECT_FALSE(r.s.exit_code);
        r.frame(9s + 1ms);
        EXPECT_EQ(r.s.exit_code, 0);
    }
    {
        Rig r;
        r.line(line::Disconnected{"сервер закрыл соединение (EOF)"});  // before GO: no reconnect
        r.frame(1s);
        EXPECT_EQ(r.s.status, "СОЕДИНЕНИЕ ПОТЕРЯНО");
        r.frame(10s);
        EXPECT_EQ(r.s.exit_code, 1);
    }
}

TEST(NetMatchFrame, SilenceLosesTheLinkOnceAndReconnectsEveryThreeSecondsUntil100s) {
    testing::FixtureServer gone;
    const std::string refused = gone.address();
    // Stopping the server leaves an address where nobody listens, so each connection attempt is
    // refused.
    gone.stop();
    log::Capture cap;
    Rig r;
    r.s.server = refused;
    r.go(0s);
    r.frame(29s);
    EXPECT_FALSE(r.s.reconnecting);
    r.frame(30s);
    EXPECT_TRUE(r.s.reconnecting);
    EXPECT_EQ(r.s.status, "СВЯЗЬ ПОТЕРЯНА");
    EXPECT_TRUE(cap.contains("СЕТЕВОЙ МАТЧ: разрыв связи (нет ответа сервера 30 с) — переподключаемся"));
    EXPECT_TRUE(r.s.match->shared()->state.paused);
    EXPECT_FALSE(r.s.connection);
    EXPECT_TRUE(r.s.connect_job);  // at once
    EXPECT_EQ(r.s.reconnect_at, r.t0 + 33s);
    // The refused attempt fails; the next waits for the 3 s gate.
    ASSERT_TRUE(gone.wait_for([&] {
        // 31s lies before the next permitted attempt at 33s, so repeating this frame can only
        // finish the running job, not start another.
        r.frame(31s);
        return !r.s.connect_job;
    }));
    r.frame(32s);
    EXPECT_FALSE(r.s.connect_job);
    r.frame(33s);
    EXPECT_TRUE(r.s.connect_job);
    EXPECT_EQ(r.s.reconnect_at, r.t0 + 36s);
    // 99 s after the loss at 30s the match still waits; the next frame, at 100 s, gives up.
    r.frame(129s);
    EXPECT_TRUE(r.printed.empty());
    r.frame(130s, FrameView{999, std::nullopt});
    ASSERT_EQ(r.printed.size(), 1u);
    EXPECT_EQ(r.printed[0], "NETMATCH_RESULT СОЕДИНЕНИЕ ПОТЕРЯНО (тик 999)");
    EXPECT_FALSE(r.s.reconnecting);
    size_t losses = 0;
    for (const auto& l : cap.lines()) losses += l.find("разрыв связи") != std::string::npos;
    // Failed attempts do not report the loss again.
    EXPECT_EQ(losses, 1u);
}

// ЖДАТЬ in the lost-link dialog: the give-up comes 100 s after the last press, not after the
// loss; without the dialog (link up, peer down, result declared) the press changes nothing.
TEST(NetMatchFrame, WaitingInTheLostLinkDialogRestartsTheHundredSeconds) {
    testing::FixtureServer gone;
    const std::string refused = gone.address();
    gone.stop();
    log::Capture cap;
    Rig r;
    r.s.server = refused;
    r.go(0s);
    EXPECT_FALSE(restart_reconnect_wait(r.s, r.t0 + 1s));  // link up: no dialog
    EXPECT_FALSE(r.s.paused_since);
    r.line(line::PeerDown{});
    r.frame(2s);
    ASSERT_TRUE(r.s.paused_since);
    EXPECT_FALSE(restart_reconnect_wait(r.s, r.t0 + 3s));  // the peer's loss: no dialog either
    EXPECT_EQ(*r.s.paused_since, r.t0 + 2s);

    r.line(line::Disconnected{"сервер закрыл соединение (EOF)"});
    // The pause already began with the peer's loss at 2s, and losing the own link does not move
    // that start; without the press below the match would be given up at 102s.
    r.frame(10s);
    ASSERT_TRUE(link_lost_shown(r.s));
    // The press moves the start of the wait to 90s, so the give-up moves to 190s.
    EXPECT_TRUE(restart_reconnect_wait(r.s, r.t0 + 90s));
    EXPECT_TRUE(cap.contains("СЕТЕВОЙ МАТЧ: игрок ждёт дальше — отказ от матча через 100 с"));
    r.frame(102s);  // 100 s after the pause began: still waiting
    r.frame(189s);
    EXPECT_TRUE(r.s.reconnecting);
    EXPECT_TRUE(r.printed.empty());
    r.frame(190s, FrameView{500, std::nullopt});
    ASSERT_EQ(r.printed.size(), 1u);
    EXPECT_EQ(r.printed[0], "NETMATCH_RESULT СОЕДИНЕНИЕ ПОТЕРЯНО (тик 500)");
    EXPECT_FALSE(link_lost_shown(r.s));
    EXPECT_FALSE(restart_reconnect_wait(r.s, r.t0 + 191s));  // the match is over
    EXPECT_EQ(*r.s.paused_since, r.t0 + 90s);
}

// A server that keeps talking but stops reading: the frame never waits for it, and once not
// one line has found room in the send queue for 30 s the link is lost like a silent one.
TEST(NetMatchFrame, ALinkWhoseSendQueueStaysFullFor30sIsLost) {
    log::Capture cap;
    Rig r;
    r.go();
    ASSERT_TRUE(testing::fill_send_queue(*r.s.connection));
    const auto full_since = *r.s.connection->socket()->full_since();
    // Sent through the real socket so that the connection's own reader queues it: the server is
    // heard from, which leaves the full send queue as the cause of the loss.
    ASSERT_EQ(::send(r.peer_fd, "PONG\n", 5, MSG_NOSIGNAL), 5);
    const auto until = Clock::now() + 20s;
    while (r.s.connection->inbox()->size() == 0 && Clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(r.s.connection->inbox()->size(), 1u);
    // full_since is a real clock reading, so t0 is subtracted to turn it into the offset that
    // frame expects.
    r.frame(full_since + 30s - 1ms - r.t0);
    EXPECT_FALSE(r.s.reconnecting);
    ASSERT_TRUE(r.s.connection);
    r.frame(full_since + 30s - r.t0);
    EXPECT_TRUE(r.s.reconnecting);
    EXPECT_EQ(r.s.status, "СВЯЗЬ ПОТЕРЯНА");
    EXPECT_FALSE(r.s.connection);
    EXPECT_TRUE(r.s.match->shared()->state.paused);
    EXPECT_TRUE(cap.contains("СЕТЕВОЙ МАТЧ: разрыв связи (очередь отправки полна 30 с) — переподключаемся"));
}

TEST(NetMatchFrame, AReconnectRejoinsResyncsAndPeerUpResumesTheFeed) {
    testing::FixtureServer server;
    Rig r(1);
    r.s.server = server.address();
    r.s.name = "tester";
    r.go(0s);
    for (uint64_t b = 0; b < 3; ++b) {
        r.line(line::C{"[]", b, 0});
        r.line(line::C{"[]", b, 1});
    }
    r.frame(1s);
    r.line(line::Disconnected{"сервер закрыл соединение (EOF)"});
    r.frame(2s);
    EXPECT_EQ(r.s.status, "СВЯЗЬ ПОТЕРЯНА");
    ASSERT_TRUE(server.wait_for([&] {
        r.frame(2s);
        return r.s.connection != nullptr;
    }));
    EXPECT_EQ(r.s.status, "ВОССТАНАВЛИВАЕМ СВЯЗЬ…");
    ASSERT_TRUE(server.wait_for([&] { return server.lines(0).size() >= 3; }));
    const auto lines = server.lines(0);
    EXPECT_EQ(lines[0], "HELLO tester");
    EXPECT_EQ(lines[1], "REJOIN 77 1");
    // Three complete buckets have run, so the feed is requested from bucket 3, the next one
    // needed.
    EXPECT_EQ(lines[2], "RESYNC 3");
    EXPECT_TRUE(r.s.match->shared()->state.paused);
    // The new connection alone does not resume play; the feed stays paused until this line arrives
    // over the socket.
    ASSERT_TRUE(server.send_raw(0, "PEERUP\n"));
    ASSERT_TRUE(server.wait_for([&] {
        r.frame(3s);
        return !r.s.reconnecting;
    }));
    EXPECT_EQ(r.s.status, "СВЯЗЬ ВОССТАНОВЛЕНА");
    EXPECT_FALSE(r.s.match->shared()->state.paused);
    EXPECT_EQ(r.s.match->shared()->state.next_send, 3u);
    EXPECT_FALSE(r.s.paused_since);
}

}  // namespace
}  // namespace vesk::net_match

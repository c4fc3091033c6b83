/*
 * Plays the server's part by hand against the lobby code. The fixture server runs without its
 * relay, so it only records lines, and the tests send the replies themselves. Each lobby_step call
 * stands for one frame with the time passed in: it takes up a finished connection, handles the
 * waiting lines and returns true when a match starts. Tests call connect() first, then feed lines
 * and look at the status text, the session and the hooks' records.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "core/log.h"
#include "fixture_server.h"
#include "full_link.h"
#include "lookups.h"
#include "net_match/lobby.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

// Bundles a server, a session and hooks that read `world` and record each start. The hooks capture
// `this`, so a rig must stay where it was built. The server is declared first and thus destroyed
// last, after the session and its connection.
struct LobbyRig {
    testing::FixtureServer server;
    NetSession s;
    Lobby l;
    bool world = false;
    std::vector<std::pair<uint64_t, uint8_t>> started;
    LobbyHooks hooks{[this] { return world; }, [this](uint64_t seed, uint8_t side) { started.emplace_back(seed, side); }};
    LobbyRig() {
        s.server = server.address();
        // A character, not the literal "p": GCC 12's link-time optimiser falsely reports that
        // literal's copy as exceeding the largest object size (-Wstringop-overflow).
        s.name = 'p';
        s.print = [](const std::string&) {};
    }
    void connect() {
        lobby_connect(s, l);
        // The attempt finishes in the background and a step has to pick up its result, so the
        // polling itself runs the frames. A failed ASSERT leaves only this function, not the
        // calling test.
        ASSERT_TRUE(server.wait_for([&] {
            lobby_step(s, l, hooks, Clock::now());
            return s.connection != nullptr;
        }));
        EXPECT_EQ(l.status, "ПОДКЛЮЧЕНО");
        ASSERT_TRUE(server.wait_for([&] { return server.lines(0).size() >= 2; }));
        EXPECT_EQ(server.lines(0)[1], "LIST");
    }
    // Lines arrive, then one frame handles them together.
    bool frame_after(const std::string& bytes) {
        // The wait is for as many inbox entries as there are line feeds, so the inbox must be
        // empty beforehand and every line must be one that the reader passes on. Without the wait,
        // the lines could be spread over several frames.
        const auto lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        EXPECT_TRUE(server.send_raw(0, bytes));
        EXPECT_TRUE(server.wait_for([&] { return s.connection->inbox()->size() >= lines; }));
        return lobby_step(s, l, hooks, Clock::now());
    }
};

TEST(Lobby, AnUnreachableServerIsShownAndLogged) {
    log::Capture cap;
    LobbyRig r;
    // The stopped server keeps its port number, so the address stays well formed and only the
    // connection fails; wait_for needs no running server.
    r.server.stop();
    lobby_connect(r.s, r.l);
    ASSERT_TRUE(r.server.wait_for([&] {
        lobby_step(r.s, r.l, r.hooks, Clock::now());
        return !r.l.connect;
    }));
    EXPECT_EQ(r.l.status, "СЕРВЕР НЕДОСТУПЕН");
    EXPECT_TRUE(cap.contains("Сетевая игра: подключение не удалось: "));
}

TEST(Lobby, ConnectsToAServerGivenByNameThroughTheSessionsResolver) {
    LobbyRig r;
    r.s.server = "match.test:" + std::to_string(r.server.port());
    // Answers for the one test name with the loopback address, so no real name lookup is involved.
    r.s.resolver = [](const std::string& host) -> Result<std::vector<IpAddress>> {
        if (host != "match.test") return std::vector<IpAddress>{};
        return std::vector<IpAddress>{*ip_literal("127.0.0.1")};
    };
    r.connect();
    EXPECT_TRUE(testing::lookups_ended());
}

TEST(Lobby, HostedAndStartInOneFrameStartTheMatchInIt) {
    LobbyRig r;
    r.connect();
    // The step must end its work at START: the second, empty GAMES has cleared the list by then,
    // while GO stays in the inbox for the match code.
    EXPECT_TRUE(r.frame_after("GAMES 3:North_Base\nHOSTED 3\nGAMES\nSTART 99 0\nGO\n"));
    ASSERT_EQ(r.started.size(), 1u);
    EXPECT_EQ(r.started[0], (std::pair<uint64_t, uint8_t>{99, 0}));
    ASSERT_TRUE(r.s.match);
    EXPECT_EQ(r.s.match->game, 99u);
    EXPECT_EQ(r.l.status, "ЖДЁМ ЗАГРУЗКУ СОПЕРНИКА…");
    EXPECT_FALSE(r.l.hosting);
    EXPECT_EQ(r.l.games.size(), 0u);
    ASSERT_TRUE(r.server.wait_for([&] {
        const auto lines = r.server.lines(0);
        return std::find(lines.begin(), lines.end(), "READY") != lines.end();
    }));
    // GO after START belongs to the match step.
    net_match_frame(r.s, FrameView{}, nullptr, Clock::now());
    EXPECT_TRUE(r.s.match->clock_started);
}

TEST(Lobby, GamesAndErrorsSetTheStatus) {
    LobbyRig r;
    r.connect();
    r.frame_after("GAMES 3:North_Base 4:b\n");
    EXPECT_EQ(r.l.status, "ОТКРЫТЫХ ИГР: 2");
    r.frame_after("GAMES\n");
    EXPECT_EQ(r.l.status, "НА СЕРВЕРЕ ПОКА НИКТО НЕ ЖДЁТ");
    // The empty list arrives after HOSTED and must not replace the hosting status with the one for
    // no open games.
    r.frame_after("HOSTED 1\nGAMES\n");
    EXPECT_EQ(r.l.status, "ИГРА СОЗДАНА: ЖДЁМ СОПЕРНИКА");
    r.frame_after("ERR нет места\n");
    EXPECT_EQ(r.l.status, "ОШИБКА: нет места");
}

TEST(Lobby, AStartForASideOtherThanZeroOrOneIsIgnored) {
    LobbyRig r;
    r.connect();
    r.frame_after("GAMES 3:North_Base\n");
    // PONG, which the lobby passes over, shows that the reader has handled the lines before it.
    ASSERT_TRUE(r.server.send_raw(0, "START 777 2\nSTART 777 255\nPONG\n"));
    ASSERT_TRUE(r.server.wait_for([&] { return r.s.connection->inbox()->size() >= 1; }));
    // Neither bad line may leave a trace: no match, no hook call, the status still from the
    // earlier GAMES line and the link still open.
    EXPECT_FALSE(lobby_step(r.s, r.l, r.hooks, Clock::now()));
    EXPECT_FALSE(r.s.match);
    EXPECT_TRUE(r.started.empty());
    EXPECT_EQ(r.l.status, "ОТКРЫТЫХ ИГР: 1");
    EXPECT_TRUE(r.s.connection);
    // The lobby goes on: a proper START still starts the match.
    EXPECT_TRUE(r.frame_after("START 777 1\n"));
    ASSERT_TRUE(r.s.match);
    EXPECT_EQ(r.s.match->own_side, 1);
    EXPECT_EQ(r.started, (std::vector<std::pair<uint64_t, uint8_t>>{{777, 1}}));
}

// The keep-alive: the first frame with the link sends one, whenever the machine's clock
// started, then one every 20 s.
TEST(Lobby, KeepsTheLinkAliveAtOnceThenEvery20s) {
    LobbyRig r;
    r.connect();
    const auto pings = [&] {
        const auto lines = r.server.lines(0);
        return std::count(lines.begin(), lines.end(), std::string("PING 0"));
    };
    // No step has run since connect() returned, so this ping came from the very step that took up
    // the link.
    ASSERT_TRUE(r.server.wait_for([&] { return pings() == 1; }));
    ASSERT_TRUE(r.l.ping_at);
    const auto first = *r.l.ping_at;
    // Steps are given times counted from the first ping, so 20 s pass without waiting: 1 ms short
    // changes nothing, and exactly 20 s sends the next.
    lobby_step(r.s, r.l, r.hooks, first + 20s - 1ms);
    EXPECT_EQ(r.l.ping_at, first);
    lobby_step(r.s, r.l, r.hooks, first + 20s);
    EXPECT_EQ(r.l.ping_at, first + 20s);
    EXPECT_TRUE(r.server.wait_for([&] { return pings() == 2; }));
}

TEST(Lobby, ALinkWhoseSendQueueStaysFullFor30sIsLost) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    NetSession s;
    Lobby l;
    // The connection's socket object gets one end of the pair; the test keeps the other, never
    // reads from it and closes it itself at the end.
    s.connection = std::make_unique<MatchConnection>(std::make_shared<SharedSocket>(fds[0]), "127.0.0.1:1",
                                                      std::make_shared<Inbox>(), Clock::now());
    ASSERT_TRUE(testing::fill_send_queue(*s.connection));
    // Read once, before the steps, so both times are measured from the moment the queue filled up
    // and the limit is hit to the millisecond.
    const auto full_since = *s.connection->socket()->full_since();
    const LobbyHooks hooks{[] { return false; }, [](uint64_t, uint8_t) {}};
    EXPECT_FALSE(lobby_step(s, l, hooks, full_since + 30s - 1ms));
    EXPECT_TRUE(s.connection);
    EXPECT_FALSE(lobby_step(s, l, hooks, full_since + 30s));
    EXPECT_FALSE(s.connection);
    EXPECT_EQ(l.status, "СОЕДИНЕНИЕ ПОТЕРЯНО: очередь отправки полна 30 с");
    ::close(fds[1]);
}

TEST(Lobby, StartWithAWorldLoadedIsRefusedAndTheLinkClosed) {
    LobbyRig r;
    r.connect();
    // Read through the hook on the next step. The START below is otherwise valid, so the loaded
    // world alone causes the refusal.
    r.world = true;
    EXPECT_FALSE(r.frame_after("START 5 1\n"));
    EXPECT_EQ(r.l.status, "МИР УЖЕ ЗАГРУЖЕН: ВЫЙДИ В ГЛАВНОЕ МЕНЮ И ЗАЙДИ В СЕТЕВУЮ");
    EXPECT_FALSE(r.s.connection);
    EXPECT_FALSE(r.s.match);
    EXPECT_TRUE(r.started.empty());
}

}  // namespace
}  // namespace vesk::net_match

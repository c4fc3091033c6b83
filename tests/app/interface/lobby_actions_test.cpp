/*
 * Presses the lobby's buttons and checks both the status text and the exact lines that reach a
 * local fixture server. Choosing a server only begins the connection: lobby_step has to be called
 * until it hands the finished connection to app.net, and only then can hosting, refreshing or
 * joining send anything. A loaded world blocks hosting and joining with a message, while a missing
 * connection blocks them silently. The last test needs no server and sets the match's link state
 * by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "core/env.h"
#include "net_match/driver.h"
#include "net_match/fixture_server.h"
#include "net_match/lobby.h"

namespace vesk {
namespace {

void lobby_actions_press(AppState& app, UiButton id) { app.apply_ui_action(id, CommandOrigin::pc()); }

// Compares whole lines, so a count for "JOIN 9" does not include "JOIN 90".
size_t sent(const net_match::testing::FixtureServer& server, const std::string& line) {
    const auto lines = server.lines(0);
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// The lobby connected to the stand-in server through its own presses.
struct Lobby {
    // Comes first because the override below takes its address, and because it must outlive the
    // app connected to it.
    net_match::testing::FixtureServer server;
    // Both overrides are set before the app is constructed and stay in force until it is gone.
    env::Override address{"VESK_NET_SERVER", server.address()};
    env::Override username{"USERNAME", "tester"};
    AppState app;
    net_match::LobbyHooks hooks{[] { return false; }, [](uint64_t, uint8_t) {}};

    Lobby() {
        lobby_actions_press(app, UiButton::MenuNet);
        EXPECT_TRUE(app.lobby_open);
        EXPECT_EQ(app.lobby->status, "ВЫБЕРИ СЕРВЕР");
        lobby_actions_press(app, UiButton::NetServer0);
        EXPECT_EQ(app.lobby->status, "ПОДКЛЮЧЕНИЕ…");
        // wait_for repeats the lambda, so each try advances the lobby by one step until the
        // connection appears.
        EXPECT_TRUE(server.wait_for([&] {
            net_match::lobby_step(*app.net, *app.lobby, hooks, net_match::Clock::now());
            return app.net->connection != nullptr;
        }));
        EXPECT_TRUE(server.wait_for([&] { return server.lines(0).size() >= 2; }));
        EXPECT_EQ(server.lines(0)[0], "HELLO tester");
    }
};

TEST(LobbyActions, HostIsSentOnceAndRefreshAsksForTheList) {
    Lobby l;
    lobby_actions_press(l.app, UiButton::NetHost);
    lobby_actions_press(l.app, UiButton::NetHost);
    EXPECT_EQ(l.app.lobby->status, "ИГРА СОЗДАНА: ЖДЁМ СОПЕРНИКА");
    EXPECT_TRUE(l.app.lobby->hosting);
    lobby_actions_press(l.app, UiButton::NetRefresh);
    // Connecting has already sent one LIST and Refresh sends the second. It follows both Host
    // presses on the same connection, so once it has arrived a second HOST would have arrived too.
    ASSERT_TRUE(l.server.wait_for([&] { return sent(l.server, "LIST") == 2; }));
    EXPECT_EQ(sent(l.server, "HOST"), 1u);
}

TEST(LobbyActions, JoinTakesAListedRowOnly) {
    Lobby l;
    l.app.lobby->games = {{7, "ALICE"}, {9, "BOB"}};
    // Only rows 0 and 1 are filled, so this press must do nothing. Row 1 then joins by the game's
    // id, 9, and not by its row number.
    lobby_actions_press(l.app, UiButton::NetJoin3);
    lobby_actions_press(l.app, UiButton::NetJoin1);
    EXPECT_EQ(l.app.lobby->status, "ВХОДИМ В ИГРУ BOB…");
    ASSERT_TRUE(l.server.wait_for([&] { return sent(l.server, "JOIN 9") == 1; }));
    const auto lines = l.server.lines(0);
    // Counts every line that starts with JOIN, which also rules out one sent for the empty row.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& s) { return s.starts_with("JOIN"); }), 1);
}

TEST(LobbyActions, ALoadedWorldIsReportedAndBackLeavesTheServer) {
    Lobby l;
    l.app.sim = Simulation::create(2, 7, glm::vec3(glm::normalize(DVec3(0.3, 0.2, 0.9))));
    l.app.lobby->games = {{7, "ALICE"}};
    for (UiButton id : {UiButton::NetHost, UiButton::NetJoin0}) {
        // Cleared before each press, so the second button cannot pass on the message left by the
        // first.
        l.app.lobby->status.clear();
        lobby_actions_press(l.app, id);
        EXPECT_EQ(l.app.lobby->status, "СНАЧАЛА ВЫЙДИ В ГЛАВНОЕ МЕНЮ (МИР ЕЩЁ ЗАГРУЖЕН)") << debug_text(id);
    }
    EXPECT_FALSE(l.app.lobby->hosting);
    lobby_actions_press(l.app, UiButton::NetBack);
    EXPECT_FALSE(l.app.lobby_open);
    EXPECT_EQ(l.app.net->connection, nullptr);
    EXPECT_TRUE(l.app.lobby->games.empty());
    EXPECT_EQ(sent(l.server, "HOST"), 0u);

    // Reopened with a world loaded and no connection: no server question.
    lobby_actions_press(l.app, UiButton::MenuNet);
    EXPECT_TRUE(l.app.lobby_open);
    EXPECT_TRUE(l.app.lobby->status.empty());
}

// A game is listed, so the missing connection is the only thing that stops the join.
TEST(LobbyActions, WithoutAConnectionNothingIsSent) {
    AppState app;
    app.lobby->games = {{7, "ALICE"}};
    for (UiButton id : {UiButton::NetHost, UiButton::NetRefresh, UiButton::NetJoin0}) lobby_actions_press(app, id);
    EXPECT_FALSE(app.lobby->hosting);
    EXPECT_TRUE(app.lobby->status.empty());
}

// ЖДАТЬ of the lost-link dialog, pressed like any button: the pause clock that the give-up
// reads starts again at the press; with the link up it stays.
TEST(LobbyActions, ReconnectWaitRestartsThePauseClockOnlyWhileTheLinkIsLost) {
    AppState app;
    // Far enough back that a restarted clock cannot be mistaken for the old value.
    const auto long_ago = net_match::Clock::now() - std::chrono::seconds(95);
    app.net->match = std::make_unique<net_match::MatchFeed>(77, 0, long_ago);
    app.net->paused_since = long_ago;
    lobby_actions_press(app, UiButton::ReconnectWait);
    EXPECT_EQ(app.net->paused_since, long_ago);  // the peer's loss: no dialog

    // The lost-link flag is the only thing changed between the two presses, so it alone decides
    // whether the clock restarts.
    app.net->reconnecting = true;
    const auto before = net_match::Clock::now();
    lobby_actions_press(app, UiButton::ReconnectWait);
    ASSERT_TRUE(app.net->paused_since);
    EXPECT_GE(*app.net->paused_since, before);
}

}  // namespace
}  // namespace vesk

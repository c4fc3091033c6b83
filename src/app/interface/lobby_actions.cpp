/*
 * Carries out lobby presses by sending lines over the connection or by changing the lobby's own
 * state. Hosting and joining go through `with_lobby`, which lends the lobby's fields to a plain
 * record and writes two of them back, while a refresh sends its line directly. Choosing a server
 * and going back change nothing during a network match, though the press still counts as handled.
 */
#include "app/interface/lobby_actions.h"

#include "app/remote/net_frame.h"
#include "llm_link/picker.h"
#include "net_match/connection.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"

namespace vesk::app {

namespace {

bool lobby_actions_world_loaded(const AppState& app) { return app.terrain != nullptr || app.sim_thread || app.sim; }

// The lobby's presses that talk to the server work on the plain lobby record.
template <class Press>
void with_lobby(AppState& app, const Press& press) {
    llm_link::LobbyState l;
    l.connected = app.net->connection != nullptr;
    l.hosting = app.lobby->hosting;
    // Moved out here and moved back after the press, so while `press` runs the status must be read
    // and written through the record.
    l.status = std::move(app.lobby->status);
    for (const auto& [id, label] : app.lobby->games) l.games.push_back({id, label});
    // Sending dereferences the connection, so a press may call this only when `connected` is true.
    const llm_link::SendLine send = [&](const std::string& line) { (void)app.net->connection->send_line(line); };
    press(l, send);
    // Only hosting and the status return to the lobby; changes a press makes to the record's games
    // are dropped.
    app.lobby->hosting = l.hosting;
    app.lobby->status = std::move(l.status);
}

void choose_server(AppState& app) {
    // Read at the press, so a changed environment takes effect without a restart.
    app.net->server = net_match::server_address();
    app.net->name = net_match::player_name();
    app.lobby->status = "ПОДКЛЮЧЕНИЕ…";
    net_match::lobby_connect(*app.net, *app.lobby);
}

void leave_lobby(AppState& app) {
    app.net->connection.reset();
    // A connection still being made would arrive after the player has left.
    app.lobby->connect.reset();
    app.lobby_open = false;
    app.lobby->hosting = false;
    app.lobby->games.clear();
}

}  // namespace

void open_lobby(AppState& app) {
    if (network_match(app)) return;
    app.lobby_open = true;
    if (!app.net->connection) app.lobby->status = lobby_actions_world_loaded(app) ? "" : "ВЫБЕРИ СЕРВЕР";
}

bool apply_lobby_action(AppState& app, UiButton id) {
    using K = UiButtonKind;
    switch (id.kind) {
        case K::NetServer0:
            if (!network_match(app)) choose_server(app);
            return true;
        case K::NetHost:
            with_lobby(app, [&](auto& l, const auto& send) { llm_link::lobby_host(l, lobby_actions_world_loaded(app), send); });
            return true;
        case K::NetRefresh:
            if (app.net->connection) (void)app.net->connection->send_line("LIST");
            return true;
        case K::NetJoin0:
        case K::NetJoin1:
        case K::NetJoin2:
        case K::NetJoin3:
        case K::NetJoin4: {
            // Relies on the join buttons being numbered in sequence: NetJoin3 less NetJoin0 gives
            // row 3.
            const size_t row = id.number() - UiButton(UiButton::NetJoin0).number();
            with_lobby(app, [&](auto& l, const auto& send) { llm_link::lobby_join(l, row, lobby_actions_world_loaded(app), send); });
            return true;
        }
        case K::NetBack:
            if (!network_match(app)) leave_lobby(app);
            return true;
        case K::ReconnectWait: net_match::restart_reconnect_wait(*app.net, net_match::Clock::now()); return true;
        default: return false;
    }
}

}  // namespace vesk::app

#pragma once
// Presses of the network lobby: choosing the server, hosting, refreshing and joining a listed
// game, and leaving; and the lost-link dialog's ЖДАТЬ, which restarts the reconnect wait. The
// server's answers are the lobby step's (net_frame.cpp).

#include "app/app_state.h"

namespace vesk::app {

// `MenuNet`: outside a network match the lobby opens; without a connection its status asks
// for the server ("ВЫБЕРИ СЕРВЕР", empty while a world is loaded).
void open_lobby(AppState& app);

// True when the press was one of the lobby's kinds.
bool apply_lobby_action(AppState& app, UiButton id);

}  // namespace vesk::app

#pragma once
// What the frame calls for network play. The command ports are driven every frame (menu and
// game), the match driver every frame once a match is joined, and the executor hands world
// commands of a match to route_world_command_in_match instead of scheduling them.

#include <optional>

#include "app/app_state.h"

namespace vesk::app {

// Opens the ports of VESK_CONNECT and VESK_CONNECT2 into app.command_ports (AppState::new).
void open_command_ports(AppState& app);

// The lobby step of a menu frame; `hooks.start_world` is the frame's world start for a network
// game. True when a match started in this frame (it continues as a playing frame).
bool net_lobby_frame(AppState& app, const net_match::LobbyHooks& hooks);

// Menu frame: `snapshot` none. Game frame: the newest snapshot.
void command_ports_frame(AppState& app, const WorldSnapshot* snapshot);

// The match driver's step with the newest snapshot (tick 0 and no verdict in the menu). Ends
// the program when VESK_NETTEST asks for it: 1 after a lost connection, 0 after other results.
void net_match_step(AppState& app, const WorldSnapshot* snapshot);

// In a network match: takes the command (payloads to the feed, selection edits to the match
// selection, the rest dropped) and returns true; outside a match returns false.
bool route_world_command_in_match(AppState& app, const Command& command);

// The selection the frame shows in a network match instead of the snapshot's, none outside.
const std::vector<uint32_t>* match_selection(const AppState& app);

}  // namespace vesk::app

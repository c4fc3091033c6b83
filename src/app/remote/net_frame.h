#pragma once
// What the frame calls for network play. The command ports are driven every frame (menu and
// game), the match driver every frame once a match is joined, and the executor hands world
// commands of a match to route_world_command_in_match instead of scheduling them.

#include <optional>

#include "app/app_state.h"

namespace vesk::net_match {
struct LobbyHooks;
}
namespace vesk::sim_thread {
struct SpawnOptions;
}

namespace vesk::app {

// Opens the ports of VESK_CONNECT and VESK_CONNECT2 into app.command_ports (AppState::new).
void open_command_ports(AppState& app);

// The lobby step of a menu frame; `hooks.start_world` is the frame's world start for a network
// game. True when a match started in this frame (it continues as a playing frame).
bool net_lobby_frame(AppState& app, const net_match::LobbyHooks& hooks);

// Menu frame: `snapshot` none. Game frame: the newest snapshot. Both first hand the sides that
// modules play to the world (module_sides_step).
void command_ports_frame(AppState& app, const WorldSnapshot* snapshot);

// Every module's remembered selection dropped when a game is left: in the next world a "move"
// moves nothing until the module selects again.
void forget_port_selections(AppState& app);

// Outside a network match, a side whose port has a module connected is the module's: the
// side's built-in AI stands aside in the world (on its thread or in-process) until it leaves.
void module_sides_step(AppState& app);

// The match driver's step with the newest snapshot (tick 0 and no verdict in the menu). Ends
// the program when VESK_NETTEST asks for it: 1 after a lost connection, 0 after other results.
void net_match_step(AppState& app, const WorldSnapshot* snapshot);

// In a network match: takes the command (payloads to the feed, selection edits to the match
// selection, the rest dropped) and returns true; outside a match returns false.
bool route_world_command_in_match(AppState& app, const Command& command);

// The selection the frame shows in a network match instead of the snapshot's, none outside.
const std::vector<uint32_t>* match_selection(const AppState& app);

// A network match exists (joined from the lobby; kept until the return to the main menu).
bool network_match(const AppState& app);

// Menu frame, before its bus execution: the match step with the in-process world's snapshot
// when a match exists, the lobby (whose START builds the match world and sets `playing`), then
// the command ports' menu exchange.
void menu_net_frame(AppState& app);

// The start of the simulation thread in a match: it may run only up to the match's next bucket
// (3·b + 8 ticks), and from the match clock's start when that clock already runs.
sim_thread::SpawnOptions match_spawn_options(const AppState& app);

// In a match, the snapshot's selection marks are replaced by the match selection (the
// executor keeps Select out of a match world, so the world's marks would stay empty).
void show_match_selection(const AppState& app, WorldSnapshot& snapshot);
// In a match, the simulation thread gets the match selection, from which it fills the unit
// card's unit of its snapshots (the frame's snapshot lacks the unit's order, task and target).
void hand_match_selection(AppState& app);

// Step 9's match part. Outside a network match: 300 ticks after a recorded end the process
// ends (exit 0 after "матч показан — авто-выход"), else the match verdict may write its
// MATCH_RESULT line. Then the network match step.
void match_frame_step(AppState& app, const WorldSnapshot& snapshot);

// Ticks between a recorded match end and the end of the process.
inline constexpr uint64_t MATCH_END_GRACE_TICKS = 300;

// Outside a network match: the ended game is due to close (its end shown long enough).
bool match_end_due(const MatchEnd& end, uint64_t tick);

// Outside a network match: the verdict of this snapshot, its line written to standard error.
void match_verdict_step(AppState& app, const WorldSnapshot& snapshot);

}  // namespace vesk::app

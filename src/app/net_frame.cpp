/*
 * Connects the frame to the lobby, the match driver and the command ports. A started lobby match
 * fills app.net.match, and its presence then decides whether net_match_step does anything, whether
 * world commands are diverted into the match and which selection is shown. Snapshots may be
 * absent, as in the menu, and each function that takes or fetches one copes with that.
 */
#include "app/net_frame.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "net_match/match_routing.h"

namespace vesk::app {

void open_command_ports(AppState& app) {
    app.command_ports = connector::open_ports(app.switches.connect, app.switches.connect2);
}

bool net_lobby_frame(AppState& app, const net_match::LobbyHooks& hooks) {
    const bool started = net_match::lobby_step(app.net, app.lobby, hooks, net_match::Clock::now());
    if (started) {
        // From here the app counts as in a match; own_side is copied out of the match that
        // lobby_step has just set up.
        app.match_flag = true;
        app.own_side = app.net.match->own_side;
    }
    return started;
}

void command_ports_frame(AppState& app, const WorldSnapshot* snapshot) {
    if (app.command_ports.empty()) return;
    if (!snapshot) {
        connector::ports_menu_frame(app.command_ports, app.port_state_tick, app.bus);
        return;
    }
    connector::PortGame game;
    game.snapshot = snapshot;
    if (app.net.match) game.match_side = app.net.match->own_side;
    game.match_flag = app.match_flag;
    game.camera_focus = app.camera.focus;
    game.camera_distance = app.camera.distance;
    // The refusal texts of both sides are copied into strings owned by `game`; a side without a
    // refusal keeps its default.
    for (size_t side = 0; side < 2; ++side)
        if (const auto& r = app.last_refusal[side]) game.last_refusal[side] = std::pair{r->tick, std::string(r->text)};
    connector::ports_game_frame(app.command_ports, app.port_state_tick, game, app.bus);
}

void net_match_step(AppState& app, const WorldSnapshot* snapshot) {
    if (!app.net.match) return;
    net_match::FrameView view;
    if (snapshot) view = {snapshot->tick, snapshot->verdict};
    // Declared outside the `if` because net_match_frame receives a pointer into it; without a
    // simulation thread that pointer is null.
    std::optional<net_match::SimControl> control;
    if (app.sim_thread) control = net_match::sim_control(*app.sim_thread);
    net_match::net_match_frame(app.net, view, control ? &*control : nullptr, net_match::Clock::now());
    if (app.net.exit_code) {
        // std::exit does not unwind the stack, so the App held in run_program is not destroyed on
        // this path.
        std::fflush(stderr);
        std::exit(*app.net.exit_code);
    }
}

bool route_world_command_in_match(AppState& app, const Command& command) {
    if (!app.net.match) return false;
    std::shared_ptr<const WorldSnapshot> snap;
    // The shared pointer keeps the snapshot alive while routing reads it through a raw pointer.
    if (app.sim_thread) snap = app.sim_thread->snapshot_shared();
    auto& m = *app.net.match;
    const auto route = net_match::route_match_command(command, m.selection, m.own_side, snap.get());
    for (const auto& p : route.payloads) m.queue_command(p);
    if (route.debug_no_selection && m.net_debug) std::fputs("NETDBG приказ Move без выделения — пропущен\n", stderr);
    // True even if the route produced no payload, so the caller does not schedule a dropped
    // command itself.
    return true;
}

const std::vector<uint32_t>* match_selection(const AppState& app) {
    return app.net.match ? &app.net.match->selection : nullptr;
}

}  // namespace vesk::app

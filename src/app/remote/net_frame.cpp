/*
 * Ties the frame to the lobby, the match driver and the command ports, with AppState as the shared
 * state. Whether app.net->match is set decides most paths: with a match, world commands become
 * payloads queued on it and its selection replaces the world's marks; without one, the local
 * verdict and end timer apply. A menu frame enters through menu_net_frame and a game frame through
 * match_frame_step. Both ways of ending the program only set app.quit and leave the stopping to
 * the loop.
 */
#include "app/remote/net_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "connector/port_exchange.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"
#include "net_match/match_routing.h"
#include "sim_thread/sim_thread.h"

namespace vesk::app {

void open_command_ports(AppState& app) {
    app.command_ports = connector::open_ports(app.switches.connect, app.switches.connect2);
}

bool net_lobby_frame(AppState& app, const net_match::LobbyHooks& hooks) {
    // Both app.net and app.lobby are dereferenced unchecked, so they must exist before the first
    // menu frame.
    const bool started = net_match::lobby_step(*app.net, *app.lobby, hooks, net_match::Clock::now());
    if (started) {
        app.match_flag = true;
        app.own_side = app.net->match->own_side;
    }
    return started;
}

void forget_port_selections(AppState& app) {
    // Only the remembered ids go; the slots stay in the list with the rest of their state.
    for (connector::PortSlot& slot : app.command_ports) slot.selected_ids.clear();
}

void module_sides_step(AppState& app) {
    const std::array<bool, 2> played = connector::sides_played_by_modules(app.command_ports, network_match(app));
    // Both sides are written on each call, false included, so a side gets its built-in AI back on
    // the first frame after its module has gone. The simulation thread takes precedence over the
    // in-process world; with neither, nothing happens.
    for (uint8_t side = 0; side < 2; ++side) {
        if (app.sim_thread)
            app.sim_thread->set_ai_standby(side, played[side]);
        else if (app.sim)
            app.sim->set_ai_standby(side, played[side]);
    }
}

void command_ports_frame(AppState& app, const WorldSnapshot* snapshot) {
    if (app.command_ports.empty()) return;
    module_sides_step(app);
    if (!snapshot) {
        connector::ports_menu_frame(app.command_ports, app.port_state_tick, app.bus);
        return;
    }
    connector::PortGame game;
    game.snapshot = snapshot;
    if (app.net->match) game.match_side = app.net->match->own_side;
    game.match_flag = app.match_flag;
    game.camera_focus = app.camera.focus;
    game.camera_distance = app.camera.distance;
    // The refusal is passed as a pair of its tick and its own copy of the text; a side without one
    // is skipped.
    for (size_t side = 0; side < 2; ++side)
        if (const auto& r = app.last_refusal[side]) game.last_refusal[side] = std::pair{r->tick, std::string(r->text)};
    connector::ports_game_frame(app.command_ports, app.port_state_tick, game, app.bus);
}

void net_match_step(AppState& app, const WorldSnapshot* snapshot) {
    if (!app.net->match) return;
    net_match::FrameView view;
    if (snapshot) view = {snapshot->tick, snapshot->verdict};
    // The optional keeps the control object alive in this scope while the driver holds a pointer
    // to it; without a simulation thread the driver gets null.
    std::optional<net_match::SimControl> control;
    if (app.sim_thread) control = net_match::sim_control(*app.sim_thread);
    net_match::net_match_frame(*app.net, view, control ? &*control : nullptr, net_match::Clock::now());
    if (app.net->exit_code) {
        // Through the loop's quit, so the world's and the workers' threads stop before the
        // process ends (as at the match's end below).
        app.quit = true;
        app.quit_code = *app.net->exit_code;
    }
}

bool route_world_command_in_match(AppState& app, const Command& command) {
    if (!app.net->match) return false;
    // Shared ownership keeps this snapshot alive through the routing even if the thread publishes
    // a newer one meanwhile.
    std::shared_ptr<const WorldSnapshot> snap;
    if (app.sim_thread) snap = app.sim_thread->snapshot_shared();
    auto& m = *app.net->match;
    const auto route = net_match::route_match_command(command, m.selection, m.own_side, snap.get());
    for (const auto& p : route.payloads) m.queue_command(p);
    if (route.debug_no_selection && m.net_debug) std::fputs("NETDBG приказ Move без выделения — пропущен\n", stderr);
    // True even when the routing gave no payloads, so the caller treats the command as taken in
    // either case.
    return true;
}

const std::vector<uint32_t>* match_selection(const AppState& app) {
    return app.net->match ? &app.net->match->selection : nullptr;
}

bool network_match(const AppState& app) { return app.net->match != nullptr; }

void menu_net_frame(AppState& app) {
    if (app.net->match) {
        const std::shared_ptr<const WorldSnapshot> snap = app.sim_snapshot();
        net_match_step(app, snap ? &*snap : nullptr);
    }
    net_match::LobbyHooks hooks;
    hooks.world_loaded = [&app] { return app.terrain != nullptr; };
    hooks.start_world = [&app](uint64_t, uint8_t side) {
        // The match record exists by now, so world start builds the match world from its seed.
        app.lobby_open = false;
        app.playing = true;
        app.start_world(true);
        app.focus_first_unit(side);
    };
    if (net_lobby_frame(app, hooks)) app.playing = true;
    // The ports get the menu exchange even in the frame that started a match, since null is passed
    // either way.
    command_ports_frame(app, nullptr);
}

sim_thread::SpawnOptions match_spawn_options(const AppState& app) {
    sim_thread::SpawnOptions options;
    if (!app.net->match) return options;
    const net_match::MatchFeed& m = *app.net->match;
    // With next_bucket 4 the limit is 4 * 3 + 8 = 20 ticks, and it grows by 3 with each further
    // bucket.
    options.tick_limit = m.next_bucket * 3 + 8;
    if (m.clock_started) options.lockstep_start = m.clock_start;
    return options;
}

void show_match_selection(const AppState& app, WorldSnapshot& snapshot) {
    const std::vector<uint32_t>* selection = match_selection(app);
    if (!selection) return;
    std::ranges::fill(snapshot.selected, uint8_t{0});
    uint64_t count = 0;
    for (const uint32_t id : *selection) {
        // Ids beyond the array and repeated ids are skipped before counting, so selected_count
        // equals the number of marks set. A selection of 3, 3 and 900 over 500 units sets one mark
        // and counts 1.
        if (id >= snapshot.selected.size() || snapshot.selected[id]) continue;
        snapshot.selected[id] = 1;
        ++count;
    }
    snapshot.selected_count = count;
}

void hand_match_selection(AppState& app) {
    if (app.net->match && app.sim_thread) app.sim_thread->set_card_selection(app.net->match->selection);
}

bool match_end_due(const MatchEnd& end, uint64_t tick) {
    // The comparison is strict: an end at tick 1000 is not yet due at 1300 but is at 1301. Without
    // a recorded end the result is false.
    return end.end_tick && tick > *end.end_tick + MATCH_END_GRACE_TICKS;
}

void match_verdict_step(AppState& app, const WorldSnapshot& snapshot) {
    if (network_match(app)) return;
    const auto line =
        match_result_step(app.match_end, snapshot.alive[0], snapshot.alive[1], snapshot.tick, app.match_flag);
    if (line) std::fputs((*line + "\n").c_str(), stderr);
}

void match_frame_step(AppState& app, const WorldSnapshot& snapshot) {
    if (!network_match(app)) {
        // The end is checked before the verdict, and the early return skips the verdict as well as
        // the network step in the closing frame.
        if (match_end_due(app.match_end, snapshot.tick)) {
            std::fputs("матч показан — авто-выход\n", stderr);
            std::fflush(stderr);
            // Through the loop's quit, not std::exit: the world's and the workers' threads are
            // stopped before the process ends. Exiting from here ran the static destructors
            // while those threads still ran, and one of them read freed memory.
            app.quit = true;
            return;
        }
        match_verdict_step(app, snapshot);
    }
    // Needs no condition of its own, because net_match_step returns at once when there is no
    // match.
    net_match_step(app, &snapshot);
}

}  // namespace vesk::app

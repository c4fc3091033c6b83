#pragma once
// The once-per-frame step of a joined network match: drains the server's lines, keeps the
// link measured, notices a lost link and reconnects, pauses and resumes the feed when either
// player's link drops, turns complete buckets into timed commands, keeps the simulation's
// lockstep tick limit in step, and declares the result. Time is passed in, so every rule is
// tested with a made-up clock; the simulation is reached through SimControl.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bus/bus_queue.h"
#include "core/clock.h"
#include "core/smart_ptr.h"
#include "net_match/connection.h"
#include "net_match/match_feed.h"
#include "simulation/simulation.h"

namespace vesk::sim_thread {
class SimThread;
}

namespace vesk::net_match {

inline constexpr auto PING_INTERVAL = std::chrono::seconds(2);
inline constexpr auto PING_INTERVAL_QUIET = std::chrono::seconds(1);
inline constexpr auto QUIET_AFTER = std::chrono::seconds(4);
inline constexpr auto PING_FORGET = std::chrono::seconds(5);
inline constexpr auto SILENCE_LOST = std::chrono::seconds(30);
inline constexpr auto RECONNECT_INTERVAL = std::chrono::seconds(3);
inline constexpr auto RECONNECT_GIVE_UP = std::chrono::seconds(100);
inline constexpr auto BANNER_TIME = std::chrono::seconds(3);
inline constexpr auto LAG_STEP = std::chrono::milliseconds(8);
inline constexpr auto LAG_ADJUST_INTERVAL = std::chrono::milliseconds(1000);
inline constexpr int64_t LAG_SKEW_LIMIT = 60;
inline constexpr auto NETTEST_EXIT_AFTER = std::chrono::seconds(8);
// Buckets held past the next needed one: one minute; C lines for later ones are dropped.
inline constexpr uint64_t MAX_BUCKETS_AHEAD = 600;

inline constexpr std::string_view STATUS_LINK_LOST = "СВЯЗЬ ПОТЕРЯНА";
inline constexpr std::string_view STATUS_CONNECTION_LOST = "СОЕДИНЕНИЕ ПОТЕРЯНО";
inline constexpr std::string_view STATUS_RECONNECTING = "ВОССТАНАВЛИВАЕМ СВЯЗЬ…";

// What the driver asks of the simulation thread (absent while no thread runs).
struct SimControl {
    std::function<void(std::vector<TimedCommand>)> send_commands;
    std::function<void(uint64_t)> set_tick_limit;
    std::function<void(Clock::time_point)> set_lockstep_start;
};
SimControl sim_control(sim_thread::SimThread& sim);

// The match part of the application state.
struct NetSession {
    std::unique_ptr<MatchFeed> match;
    std::unique_ptr<MatchConnection> connection;
    std::unique_ptr<ConnectJob> connect_job;
    std::string status;
    Clock::time_point reconnect_at{};
    std::optional<Clock::time_point> result_at;
    std::optional<Clock::time_point> banner_until;
    std::optional<Clock::time_point> paused_since;
    bool reconnecting = false;
    bool peer_down_shown = false;
    bool resume_pending = false;
    // Where reconnects go and who we are (read from the environment by default), and how the
    // server's name is looked up.
    std::string server = server_address();
    std::string name = player_name();
    Resolver resolver = system_resolve;
    // Result lines and the debug line (standard error by default).
    std::function<void(const std::string&)> print;
    // Set when VESK_NETTEST asks the program to end: 1 after a lost connection, else 0.
    std::optional<int> exit_code;
    // The result text and tick, once declared.
    std::optional<std::pair<std::string, uint64_t>> result;
};

// What the driver reads from the newest snapshot.
struct FrameView {
    uint64_t tick = 0;
    std::optional<MatchVerdict> verdict;
};

// START handled: a new match record replaces any old one; the feed starts on the connection.
void join_match(NetSession& s, uint64_t game, uint8_t side, Clock::time_point now);

void net_match_frame(NetSession& s, const FrameView& view, SimControl* sim, Clock::time_point now);

// The lost-link dialog is up: the own link is being reconnected and no result was declared.
bool link_lost_shown(const NetSession& s);

// The player chose to wait in the lost-link dialog: the pause clock, which the give-up reads,
// starts again now, so the match is given up only 100 s after this. Nothing while the dialog
// is not up; true when the wait was restarted.
bool restart_reconnect_wait(NetSession& s, Clock::time_point now);

// The result text of a verdict seen from `own_side`.
std::string verdict_text(const MatchVerdict& v, uint8_t own_side);

}  // namespace vesk::net_match

#pragma once
// The lobby before a match: the connect result, the keep-alive and the server's lobby lines
// until START, which starts the match (a new feed, the world from the seed, READY). The
// world start is the frame's, handed in as a function.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/smart_ptr.h"
#include "net_match/driver.h"

namespace vesk::net_match {

inline constexpr auto LOBBY_PING_INTERVAL = std::chrono::seconds(20);

struct Lobby {
    std::unique_ptr<ConnectJob> connect;  // started by the lobby screen's server button
    std::string status;
    std::vector<std::pair<uint64_t, std::string>> games;
    bool hosting = false;
    bool open = false;
    // The last keep-alive sent; none yet (a fresh lobby, or one left with its game): the next
    // is due at once, however long ago the clock started.
    std::optional<Clock::time_point> ping_at;
    std::optional<Clock::time_point> match_started_at;
};

struct LobbyHooks {
    // True while a world is loaded (a START is then refused).
    std::function<bool()> world_loaded;
    // Starts the world of a network game from the seed and flies to the own side.
    std::function<void(uint64_t seed, uint8_t side)> start_world;
};

// Starts a connect attempt to the session's server.
void lobby_connect(NetSession& s, Lobby& l);

// One menu frame's lobby step (the match step is called separately while a match exists).
// Returns true when a match started in this frame (the frame continues as a playing frame).
bool lobby_step(NetSession& s, Lobby& l, const LobbyHooks& hooks, Clock::time_point now);

// Whether the lobby's keep-alive is due: 20 s after the last one, at once before the first.
bool lobby_ping_due(const Lobby& l, Clock::time_point now);

}  // namespace vesk::net_match

#pragma once
// Network play: the match flag and the side the player acts for, the command ports, the match
// client's session and lobby, and the end of a game outside a match. One part of `AppState`.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/state/match_result.h"
#include "core/box.h"

// The session and lobby are boxed (their headers bring threads and sockets); a file that uses
// them includes net_match/driver.h or net_match/lobby.h.
namespace vesk::connector {
struct PortSlot;
}
namespace vesk::net_match {
struct NetSession;
struct Lobby;
}  // namespace vesk::net_match

namespace vesk {

struct NetworkState {
    // Out of line (app/state/network.cpp), where the boxed types are known.
    NetworkState();
    NetworkState(NetworkState&&) noexcept;
    NetworkState& operator=(NetworkState&&) noexcept;
    ~NetworkState();

    bool match_flag = false;
    // The side the player acts for: the match's own side in a network match, else 0.
    uint8_t own_side = 0;
    // Network play: the command ports (app/remote/net_frame.cpp drives them), the tick of the last
    // port state, and the match client's session (its record, connection and reconnect job).
    std::vector<connector::PortSlot> command_ports;
    uint64_t port_state_tick = 0;
    Box<net_match::NetSession> net;  // always present once the state is built
    Box<net_match::Lobby> lobby;     // always present once the state is built
    // The end of a game outside a network match (app/state/match_result.h); cleared with the game.
    app::MatchEnd match_end;
    // The tick of the last live match picture (app/gates/hop_net_frame.cpp); cleared with the game.
    std::optional<uint64_t> match_live_tick;
};

}  // namespace vesk

#pragma once
// Network play: the match flag and the side the player acts for, the command ports, the match
// client's session and lobby, and the end of a game outside a match. One part of `AppState`.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/state/match_result.h"
#include "connector/port_exchange.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"

namespace vesk {

struct NetworkState {
    bool match_flag = false;
    // The side the player acts for: the match's own side in a network match, else 0.
    uint8_t own_side = 0;
    // Network play: the command ports (app/remote/net_frame.cpp drives them), the tick of the last
    // port state, and the match client's session (its record, connection and reconnect job).
    std::vector<connector::PortSlot> command_ports;
    uint64_t port_state_tick = 0;
    net_match::NetSession net;
    net_match::Lobby lobby;
    // The end of a game outside a network match (app/state/match_result.h); cleared with the game.
    app::MatchEnd match_end;
    // The tick of the last live match picture (app/gates/hop_net_frame.cpp); cleared with the game.
    std::optional<uint64_t> match_live_tick;
};

}  // namespace vesk

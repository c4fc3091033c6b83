#pragma once
// A network match as the lobby's START leaves it, for the application's tests: the match
// record (no server behind it), the match flag and the player's side.

#include <cstdint>
#include <memory>

#include "app/app_state.h"
#include "net_match/driver.h"
#include "net_match/match_feed.h"

namespace vesk::test {

inline void join_network_match(AppState& s, uint8_t side) {
    s.net->match = std::make_unique<net_match::MatchFeed>(7, side, net_match::Clock::now());
    s.match_flag = true;
    s.own_side = side;
}

}  // namespace vesk::test

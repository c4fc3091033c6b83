/*
 * Reaches the running match through the session's match pointer, which is null without a feed;
 * match_rtt_ms tests it itself, while queue_match_command relies on its caller having done so.
 */
#include "app/state/match_link.h"

#include <utility>

#include "app/state/network.h"
#include "net_match/driver.h"
#include "net_match/match_feed.h"

namespace vesk {

bool match_feed_open(const NetworkState& net) { return net.net->match != nullptr; }

void queue_match_command(NetworkState& net, std::string payload) { net.net->match->queue_command(std::move(payload)); }

std::optional<uint32_t> match_rtt_ms(const NetworkState& net) {
    if (!net.net->match) return std::nullopt;
    return net.net->match->rtt_ms;
}

}  // namespace vesk

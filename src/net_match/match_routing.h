#pragma once
// The executor's match branch: during a network match a world command never changes the
// local world directly (that would change one peer's world only). Orders become payloads for
// the match server, which every peer applies at the same tick; selection edits stay in the
// match selection, which the frame shows instead of the snapshot's; the rest is dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "command/command.h"
#include "simulation/snapshot.h"

namespace vesk::net_match {

struct MatchRoute {
    std::vector<std::string> payloads;  // to MatchFeed::queue_command, in order
    bool debug_no_selection = false;    // a Move found no own unit selected
};

// `snapshot` is the newest one from the simulation thread, none while it does not exist.
// Application commands other than BuildAt give nothing here.
MatchRoute route_match_command(const Command& c, std::vector<uint32_t>& selection, uint8_t own_side,
                               const WorldSnapshot* snapshot);

// The ids that are own, live units of the snapshot, each once, in their order (all of them
// without a snapshot).
std::vector<uint32_t> own_live_units(const std::vector<uint32_t>& ids, uint8_t own_side, const WorldSnapshot* snapshot);

}  // namespace vesk::net_match

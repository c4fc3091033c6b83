/*
 * Files commands under their tick in an ordered map; take_due(5) empties ticks 3 and 5 in that
 * order and leaves tick 6 for a later call.
 */
#include "sim_thread/schedule.h"

namespace vesk::sim_thread {

void Schedule::add(std::vector<TimedCommand> batch) {
    for (TimedCommand& c : batch) by_tick_[c.tick].emplace_back(std::move(c.command), c.origin);
}

std::vector<OriginCommand> Schedule::take_due(uint64_t tick) {
    std::vector<OriginCommand> due;
    while (!by_tick_.empty() && by_tick_.begin()->first <= tick) {
        auto node = by_tick_.extract(by_tick_.begin());
        for (OriginCommand& c : node.mapped()) due.push_back(std::move(c));
    }
    return due;
}

}  // namespace vesk::sim_thread

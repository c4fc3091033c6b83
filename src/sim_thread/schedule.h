#pragma once
// The simulation thread's timed commands, ordered by tick. Commands are never rejected for
// their tick: one whose tick has passed is applied at the next step, before it.

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "bus/bus_queue.h"

namespace vesk::sim_thread {

using OriginCommand = std::pair<Command, CommandOrigin>;

class Schedule {
public:
    // Appends each command to the list of its tick, keeping batch order within a tick.
    void add(std::vector<TimedCommand> batch);
    // Removes and returns every command due at or before `tick`: lower ticks first, within
    // a tick in arrival order.
    std::vector<OriginCommand> take_due(uint64_t tick);
    bool empty() const { return by_tick_.empty(); }

private:
    std::map<uint64_t, std::vector<OriginCommand>> by_tick_;
};

}  // namespace vesk::sim_thread

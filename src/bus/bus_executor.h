#pragma once
// The executor's routing; its refusal record and texts are in bus/bus_refusal.h.
// AppState::bus_exec (app/interface/bus_exec.cpp) is the one place where queued commands take
// effect: world commands go to the simulation as timed commands for two ticks after the
// newest snapshot, application commands act at once.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "bus/bus_queue.h"
#include "bus/bus_refusal.h"

namespace vesk {

// Routes taken records in order: world records become timed commands for `tick` (or, with no
// world, a refusal warn line), every other record goes to `application` at once, between them.
std::vector<TimedCommand> route_records(std::vector<BusRecord> records, uint64_t tick, bool world,
                                        const std::function<void(const Command&, const CommandOrigin&)>& application);

}  // namespace vesk

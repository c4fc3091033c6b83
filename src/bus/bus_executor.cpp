/*
 * Splits queued records in one ordered pass, running application commands on the spot and
 * returning world commands as a batch.
 */
#include "bus/bus_executor.h"

#include <utility>

#include "core/log.h"

namespace vesk {

namespace {
log::Target& bus_executor_lg() { return log::target("vesk"); }
}  // namespace

std::vector<TimedCommand> route_records(std::vector<BusRecord> records, uint64_t tick, bool world,
                                        const std::function<void(const Command&, const CommandOrigin&)>& application) {
    std::vector<TimedCommand> batch;
    for (BusRecord& r : records) {
        if (!is_world(r.command)) {
            // Runs inside the loop, so its effects precede the handling of later records.
            application(r.command, r.origin);
            continue;
        }
        if (!world) {
            bus_executor_lg().warn("BUS→sim {} от {} — ОТКАЗ: {}", debug_text(r.command), debug_text(r.origin), bus_text::NO_WORLD);
            continue;
        }
        bus_executor_lg().trace("BUS→sim {} от {} на тик {}", debug_text(r.command), debug_text(r.origin), tick);
        // The command is moved out here, so the trace line must come before this.
        batch.push_back(TimedCommand{std::move(r.command), tick, r.origin});
    }
    return batch;
}

}  // namespace vesk

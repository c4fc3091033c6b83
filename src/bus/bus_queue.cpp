/*
 * Keeps pushed commands in one list and hands them over by swapping it with an empty vector, so no
 * record is copied.
 */
#include "bus/bus_queue.h"

#include <utility>

#include "core/numeric.h"

namespace vesk {

void BusQueue::push(Command command, CommandOrigin origin) {
    pushed = sat_add(pushed, uint64_t{1});
    records.push_back(BusRecord{std::move(command), origin});
}

std::vector<BusRecord> BusQueue::take() {
    std::vector<BusRecord> taken;
    taken.swap(records);
    return taken;
}

}  // namespace vesk

#pragma once
// The command bus queue of the application: producers on the main thread push commands with
// their origin; the executor takes the whole list once per frame. Commands scheduled on the
// simulation travel as TimedCommands.

#include <cstdint>
#include <vector>

#include "command/command.h"
#include "command/origin.h"

namespace vesk {

struct BusRecord {
    Command command;
    CommandOrigin origin;
};

struct BusQueue {
    std::vector<BusRecord> records;  // in push order
    uint64_t pushed = 0;             // every push since the queue was made; never reset

    // Counts the push, then appends the record.
    void push(Command command, CommandOrigin origin);

    // Hands over the queued records and leaves an empty list; `pushed` keeps its value, and
    // whatever is pushed while the caller works on the taken list waits for the next take.
    std::vector<BusRecord> take();
};

// A command scheduled on the simulation: applied before the step of `tick`.
struct TimedCommand {
    Command command;
    uint64_t tick = 0;
    CommandOrigin origin;
};

}  // namespace vesk

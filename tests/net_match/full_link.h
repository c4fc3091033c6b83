#pragma once
// A link whose send queue stays full: the peer never reads, the connection's writer waits for
// it, and the queue refuses even an empty line, so every later line is refused too.

#include <chrono>
#include <string>

#include "net_match/connection.h"

namespace vesk::net_match::testing {

// Queues lines on `c` until that state is reached; false when it did not come within 20 s.
inline bool fill_send_queue(MatchConnection& c) {
    const std::string line(60000, 'x');
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A refusal counts only once the writer waits: before that the socket may still take bytes.
    while (c.send_line(line) || !c.socket()->writer_waiting())
        if (std::chrono::steady_clock::now() >= until) return false;
    while (c.send_line("")) {
    }
    return c.socket()->full_since().has_value();
}

}  // namespace vesk::net_match::testing

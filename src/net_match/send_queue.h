#pragma once
// The bytes waiting to go out on one link. Callers only append; the link's writer thread takes
// them, so no caller waits for a peer that has stopped reading. A line goes in whole or not at
// all (a cut line would corrupt the stream), and the queue counts as full from a refused line
// until a line fits again or the queue has emptied.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace vesk::net_match {

using Clock = std::chrono::steady_clock;

inline constexpr size_t MAX_SEND_QUEUE = size_t{1} << 20;  // bytes per link
// A link whose queue stays full this long is lost, as long as the incoming silence that loses one.
inline constexpr auto SEND_FULL_LOST = std::chrono::seconds(30);

class SendQueue {
public:
    explicit SendQueue(size_t limit = MAX_SEND_QUEUE) : limit_(limit) {}

    // Appends the text and a line feed; false, and full from `now` on, when they do not fit.
    bool push(std::string_view text, Clock::time_point now);
    // Up to `max` bytes from the front, still held until pop.
    std::string front(size_t max) const;
    // The first n bytes have gone out.
    void pop(size_t n);
    void clear();

    bool empty() const { return size() == 0; }
    size_t size() const { return bytes_.size() - sent_; }
    std::optional<Clock::time_point> full_since() const { return full_since_; }

private:
    std::string bytes_;
    size_t sent_ = 0;  // bytes at the front already gone out
    size_t limit_;
    std::optional<Clock::time_point> full_since_;
};

}  // namespace vesk::net_match

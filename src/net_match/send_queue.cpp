/*
 * Keeps the waiting lines in one string with an offset past the sent part, so taking bytes off the
 * front moves nothing.
 */
#include "net_match/send_queue.h"

#include <algorithm>

namespace vesk::net_match {

bool SendQueue::push(std::string_view text, Clock::time_point now) {
    if (text.size() >= limit_ || size() + text.size() + 1 > limit_) {
        if (!full_since_) full_since_ = now;
        return false;
    }
    // Compacting waits until the sent part is at least half of the string, which keeps the copying
    // small against the bytes sent.
    if (sent_ > 0 && sent_ >= bytes_.size() / 2) {
        bytes_.erase(0, sent_);
        sent_ = 0;
    }
    bytes_.append(text);
    bytes_ += '\n';
    full_since_.reset();
    return true;
}

std::string SendQueue::front(size_t max) const { return bytes_.substr(sent_, std::min(max, size())); }

void SendQueue::pop(size_t n) {
    sent_ += std::min(n, size());
    if (sent_ == bytes_.size()) clear();
}

void SendQueue::clear() {
    bytes_.clear();
    sent_ = 0;
    full_since_.reset();
}

}  // namespace vesk::net_match

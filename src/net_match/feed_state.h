#pragma once
// The command feed's bookkeeping, shared by the driver (main thread) and the sender thread:
// payloads queued since the last closed bucket, the send clock, the buckets kept for UDP
// repetition. One sender pass is a pure function of this state and the time, so the bucket
// cutting is tested without threads or sockets.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "net_match/server_line.h"

namespace vesk::net_match {

using Clock = std::chrono::steady_clock;

inline constexpr uint64_t TICKS_PER_BUCKET = 3;
inline constexpr uint64_t BUCKET_DELAY_TICKS = 9;  // a bucket's commands run at bucket*3 + 9
inline constexpr size_t MAX_KEPT_BUCKETS = 15;
inline constexpr size_t UDP_BODIES_LIMIT = 1000;
inline constexpr uint64_t UDP_GIVE_UP_BUCKETS = 200;
inline constexpr auto UDP_REPEAT_INTERVAL = std::chrono::milliseconds(100);
// The longest bucket body: relayed as "C {bucket} {side} {body}", it must stay within the line
// limit every client reads, whatever the bucket number.
inline constexpr size_t MAX_BUCKET_BODY = MAX_SERVER_LINE - 1 - std::string_view("C 18446744073709551615 1 ").size();

struct FeedState {
    std::vector<std::string> queue;
    Clock::duration idle{};
    std::optional<Clock::time_point> start;
    uint64_t next_send = 0;
    std::map<uint64_t, std::string> unacked;
    uint64_t acked = 0;
    uint64_t confirmed = 0;
    uint64_t generation = 0;
    bool closed = false;
    bool paused = false;
};

// What the sender keeps between passes besides the shared state.
struct SenderMemory {
    bool tcp_only = false;
    Clock::time_point last_datagram{};
    // B lines the link's send queue has not taken yet, oldest first: they go out before any
    // newer one, so the server never misses a bucket (UDP repeats only small bodies).
    std::deque<std::string> held;
};

struct PassOutput {
    std::vector<std::string> b_lines;  // in bucket order
    std::optional<std::string> datagram;
    bool gave_up_udp = false;  // this pass switched to TCP only
};

// One sender pass at `now` (the caller holds the lock). Nothing happens while paused or
// before the clock starts. A closing bucket takes the queued payloads from the front as long as
// its body stays within MAX_BUCKET_BODY; the rest wait for the next buckets, in their order. A
// payload that no bucket can hold is dropped with a warning naming its size.
PassOutput feed_pass(FeedState& s, SenderMemory& m, Clock::time_point now, uint64_t game, uint8_t side);

// Hands the held lines to `send` in order until it refuses one, which stays first.
void send_held(std::deque<std::string>& held, const std::function<bool(std::string_view)>& send);

// The send clock's tick: whole ticks since start, less the idle time.
uint64_t send_clock_tick(const FeedState& s, Clock::time_point now);

// The body field of a U datagram: bodies joined by '|' while the field stays within 1,000
// bytes (the separator counts before the size test).
std::string udp_bodies(const std::map<uint64_t, std::string>& unacked);
std::string udp_line(uint64_t game, uint8_t side, uint64_t confirmed, const std::map<uint64_t, std::string>& unacked);

// Drops the oldest kept buckets below the acknowledged number and beyond fifteen.
void prune_unacked(FeedState& s);

// The driver's resume: the send clock stands at bucket n's first tick; queue and kept
// buckets are discarded.
void resume_from_bucket(FeedState& s, uint64_t n, Clock::time_point now);

}  // namespace vesk::net_match

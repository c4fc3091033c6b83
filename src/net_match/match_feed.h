#pragma once
// The record of a joined match: the driver's bookkeeping between frames and the command feed,
// a sender thread per feed generation ("vesknet-send") that closes a bucket every three ticks
// of the send clock, sends it as a B line and repeats the kept ones over UDP, with a UDP
// reader ("vesknet-udp-rx") feeding server datagrams into the connection's inbox. A sender
// that cannot be started stops the program, naming the thread; without its UDP reader the
// feed goes on, the server's lines coming over TCP alone. A restart
// starts a new generation; the old one ends by itself and is joined once it has ended, or at
// close. Closing (or destroying) the feed joins every thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/smart_ptr.h"
#include "core/thread_start.h"
#include "net_match/connection.h"
#include "net_match/feed_state.h"

namespace vesk::net_match {

struct SharedFeed {
    std::mutex mutex;
    FeedState state;
    // A UDP reader that could not be started has been reported (once per match).
    std::atomic<bool> udp_reader_reported{false};
};

class MatchFeed {
public:
    MatchFeed(uint64_t game, uint8_t own_side, Clock::time_point now, ThreadStart start = start_thread);
    ~MatchFeed();
    MatchFeed(const MatchFeed&) = delete;
    MatchFeed& operator=(const MatchFeed&) = delete;

    void start_feed(const MatchConnection& connection);
    void restart_feed(const MatchConnection& connection);
    void set_match_start(Clock::time_point t);
    void pause();
    void resume_from_bucket(uint64_t n, Clock::time_point now);
    void queue_command(std::string payload);
    void close();
    // Joins the sender threads of ended generations (never waits for a running one).
    void reap_ended();
    size_t live_threads() const;

    std::shared_ptr<SharedFeed> shared() const { return shared_; }

    // The driver's bookkeeping.
    std::vector<uint32_t> selection;
    std::string disconnect_reason;
    Clock::time_point clock_start;
    Clock::time_point last_line_at;
    Clock::time_point next_ping_at;
    Clock::time_point lag_adjusted_at;
    std::optional<Clock::time_point> ping_sent_at;
    uint64_t game = 0;
    uint64_t next_bucket = 0;
    std::map<uint64_t, std::pair<std::optional<std::string>, std::optional<std::string>>> inbox_buckets;
    uint64_t netdbg_second = 0;
    uint32_t rtt_ms = 0;
    uint32_t ack_count = 0;
    bool over = false;
    bool clock_started = false;
    bool net_debug = false;
    uint8_t own_side = 0;
    // C lines too far ahead have been reported on the current link.
    bool far_buckets_warned = false;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void spawn_sender(const MatchConnection& connection, uint64_t generation);

    std::shared_ptr<SharedFeed> shared_ = std::make_shared<SharedFeed>();
    std::vector<Worker> workers_;
    ThreadStart start_;
};

}  // namespace vesk::net_match

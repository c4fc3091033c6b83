/*
 * Runs the threads that carry a match's commands to the server and its datagrams back. The owner
 * changes FeedState under the shared mutex; a sender wakes every 10 ms, runs feed_pass under that
 * mutex and transmits the result after releasing it. Each sender belongs to one generation and
 * ends when the number moves on or the feed closes, first stopping its own UDP reader. Threads
 * hold shared pointers and copies, never the MatchFeed itself.
 */
#include "net_match/match_feed.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <unistd.h>

#include "core/env.h"
#include "core/log.h"

namespace vesk::net_match {
namespace {

bool still_current(SharedFeed& feed, uint64_t generation) {
    std::lock_guard lock(feed.mutex);
    return !feed.state.closed && feed.state.generation == generation;
}

// A UDP socket connected to where the TCP connection went, or none.
std::shared_ptr<SharedSocket> udp_socket(const std::optional<Endpoint>& where) {
    if (!where) return nullptr;
    const int family = where->address.family;
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    auto socket = std::make_shared<SharedSocket>(fd);
    // Any local address and port of the server's family.
    Endpoint any;
    any.address.family = family;
    sockaddr_storage local{};
    const socklen_t local_len = to_sockaddr(any, local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), local_len) != 0) return nullptr;
    sockaddr_storage addr{};
    const socklen_t addr_len = to_sockaddr(*where, addr);
    // Connecting a UDP socket sends no packet: it fixes the peer, so send needs no address and
    // recv takes datagrams from that peer only.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), addr_len) != 0) return nullptr;
    // The one-second timeout lets a reader on a silent link return from recv and notice that its
    // generation has ended.
    timeval tv{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return socket;
}

void udp_reader(std::shared_ptr<SharedSocket> socket, std::shared_ptr<Inbox> inbox, std::shared_ptr<LastLine> last,
                std::shared_ptr<SharedFeed> feed, uint64_t generation) {
    pthread_setname_np(pthread_self(), "vesknet-udp-rx");
    char buf[2048];
    for (;;) {
        const ssize_t n = ::recv(socket->fd, buf, sizeof buf, 0);
        // Timeouts and interrupts go on to the generation check below; another error ends this
        // reader, leaving the server's lines to TCP.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
        if (n >= 0) {
            // Any datagram counts as a sign of life, even one whose text is not understood.
            last->touch(Clock::now());
            const std::string_view data(buf, static_cast<size_t>(n));
            if (env::is_valid_utf8(data)) {
                size_t from = 0;
                while (from <= data.size()) {
                    const size_t lf = data.find('\n', from);
                    const auto piece = data.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
                    if (auto parsed = parse_server_line(trim(piece))) inbox->push(std::move(*parsed));
                    if (lf == std::string_view::npos) break;
                    from = lf + 1;
                }
            }
        }
        if (!still_current(*feed, generation)) return;
    }
}

// The UDP reader, or none when it cannot be started (reported once per match).
std::thread start_udp_reader(const ThreadStart& start, std::shared_ptr<SharedSocket> udp, std::shared_ptr<Inbox> inbox,
                             std::shared_ptr<LastLine> last, std::shared_ptr<SharedFeed> feed, uint64_t generation) {
    try {
        return start([=] { udp_reader(udp, inbox, last, feed, generation); });
    } catch (const std::system_error& e) {
        // The flag lives in the shared feed, so a restart with a new generation does not repeat
        // the warning. The empty thread returned here is why the sender tests joinable before
        // joining.
        if (!feed->udp_reader_reported.exchange(true))
            log::target("vesk::net_match").warn("поток vesknet-udp-rx не запущен: {} — строки сервера идут только по TCP", e.what());
        return {};
    }
}

void feed_thread(std::shared_ptr<SharedSocket> tcp, std::optional<Endpoint> server, std::shared_ptr<Inbox> inbox,
                 std::shared_ptr<LastLine> last, std::shared_ptr<SharedFeed> feed, uint64_t generation, uint64_t game,
                 uint8_t side, const ThreadStart& start) {
    pthread_setname_np(pthread_self(), "vesknet-send");
    auto udp = udp_socket(server);
    std::thread reader;
    if (udp) reader = start_udp_reader(start, udp, inbox, last, feed, generation);
    // Each generation starts with fresh memory: UDP is tried again after a fallback to TCP, and
    // lines held for the old link are not sent on the new one.
    SenderMemory memory;
    memory.last_datagram = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PassOutput out;
        {
            // Held for the pass alone, so queue_command and pause do not wait for network sends.
            std::lock_guard lock(feed->mutex);
            if (feed->state.closed || feed->state.generation != generation) break;
            out = feed_pass(feed->state, memory, Clock::now(), game, side);
        }
        // A line the send queue refuses is kept and goes out first once there is room; a queue
        // that stays full loses the link (the driver's check).
        for (auto& l : out.b_lines) memory.held.push_back(std::move(l));
        send_held(memory.held, [&](std::string_view l) { return tcp->send_line(l).has_value(); });
        // A datagram that finds no room is dropped: repeating buckets is what the next one does.
        if (out.datagram && udp)
            (void)::send(udp->fd, out.datagram->data(), out.datagram->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // The feed is already closed or on a newer generation here, so the woken reader fails its
    // check and returns without sitting out its timeout.
    if (udp) udp->shutdown();  // wakes the UDP reader's receive
    if (reader.joinable()) reader.join();
}

}  // namespace

MatchFeed::MatchFeed(uint64_t game, uint8_t own_side, Clock::time_point now, ThreadStart start)
    : clock_start(now),
      last_line_at(now),
      next_ping_at(now),
      lag_adjusted_at(now),
      game(game),
      net_debug(env::flag("VESK_NET_DEBUG")),
      own_side(own_side),
      start_(std::move(start)) {}

MatchFeed::~MatchFeed() { close(); }

void MatchFeed::spawn_sender(const MatchConnection& c, uint64_t generation) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread t = start_needed_thread(start_, "vesknet-send", [socket = c.socket(), server = c.endpoint(), inbox = c.inbox(),
                                                                 last = c.last_line(), feed = shared_, generation, game = game,
                                                                 side = own_side, start = start_, done] {
        // Returns only after the UDP reader is joined, so `done` means that both threads of this
        // generation are finished.
        feed_thread(socket, server, inbox, last, feed, generation, game, side, start);
        done->store(true);
    });
    workers_.push_back({std::move(t), std::move(done)});
}

// Uses the current generation without raising it, so it is for the first link only. A second call
// would leave two senders cutting buckets from the same queue.
void MatchFeed::start_feed(const MatchConnection& c) {
    uint64_t generation;
    {
        std::lock_guard lock(shared_->mutex);
        generation = shared_->state.generation;
    }
    spawn_sender(c, generation);
}

void MatchFeed::restart_feed(const MatchConnection& c) {
    uint64_t generation;
    {
        std::lock_guard lock(shared_->mutex);
        // Raising the number retires the old sender at its next pass. It may still be running when
        // reap_ended looks, and then stays in `workers_` until a later restart or close.
        generation = ++shared_->state.generation;
    }
    reap_ended();
    spawn_sender(c, generation);
}

void MatchFeed::set_match_start(Clock::time_point t) {
    clock_started = true;
    clock_start = t;
    std::lock_guard lock(shared_->mutex);
    // Until this is set the sender's passes produce nothing, though commands can already be
    // queued.
    shared_->state.start = t;
}

void MatchFeed::pause() {
    std::lock_guard lock(shared_->mutex);
    // Commands are still accepted while paused, but resume_from_bucket clears the queue, so they
    // are not sent.
    shared_->state.paused = true;
}

void MatchFeed::resume_from_bucket(uint64_t n, Clock::time_point now) {
    std::lock_guard lock(shared_->mutex);
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    net_match::resume_from_bucket(shared_->state, n, now);
}

void MatchFeed::queue_command(std::string payload) {
    std::lock_guard lock(shared_->mutex);
    shared_->state.queue.push_back(std::move(payload));
}

void MatchFeed::close() {
    {
        // Released before the joins, because each sender needs this mutex to see `closed`; holding
        // it would deadlock. A repeated close finds no workers and does nothing.
        std::lock_guard lock(shared_->mutex);
        shared_->state.closed = true;
    }
    for (auto& w : workers_)
        if (w.thread.joinable()) w.thread.join();
    workers_.clear();
}

void MatchFeed::reap_ended() {
    std::erase_if(workers_, [](Worker& w) {
        // Only senders past their last statement are joined, so the caller's frame is not held up.
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
}

size_t MatchFeed::live_threads() const {
    size_t n = 0;
    // Counts senders only; a UDP reader is covered by the sender that joins it.
    for (const auto& w : workers_) n += w.done->load() ? 0 : 1;
    return n;
}

}  // namespace vesk::net_match

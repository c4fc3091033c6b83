#pragma once
// One TCP connection to the match server: a reader thread ("vesknet") turning server lines
// into ServerLine messages in a shared inbox, a writer thread ("vesknet-tx") sending the
// queued lines, and the background connect ("vesknet-connect"). Sending a line only queues it,
// so neither the frame nor the feed's sender ever waits for the server to read. Every thread
// here is joined: releasing a connection shuts its socket down, which wakes the blocked read
// and write; a pending connect is cancelled and joined (its name lookup, if one still runs,
// is left to end by itself).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "core/smart_ptr.h"
#include "core/thread_start.h"
#include "net_match/send_queue.h"
#include "net_match/server_address.h"
#include "net_match/server_line.h"

namespace vesk::net_match {

inline constexpr auto CONNECT_TIMEOUT = std::chrono::seconds(5);
inline constexpr std::string_view DEFAULT_SERVER = "127.0.0.1:5599";

// Many senders (the TCP reader, each UDP reader), one receiver on the main thread.
class Inbox {
public:
    void push(ServerLine line);
    std::vector<ServerLine> drain();
    // Puts lines taken but not handled back in front, in their order.
    void requeue_front(std::vector<ServerLine> lines);
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<ServerLine> lines_;
};

// A socket shared by the connection and the feed's sender; closed when the last holder goes.
// Lines wait in its send queue for the writer (`write_queued`, run by the connection's thread).
class SharedSocket {
public:
    explicit SharedSocket(int fd, size_t queue_limit = MAX_SEND_QUEUE) : fd(fd), queue_(queue_limit) {}
    ~SharedSocket();
    SharedSocket(const SharedSocket&) = delete;
    SharedSocket& operator=(const SharedSocket&) = delete;
    const int fd;

    // Queues the text and a line feed; never waits for the peer. Refused when the socket is
    // shut down or the whole line does not fit into the queue.
    Result<void> send_line(std::string_view text);
    // Since when lines have been refused for want of room (none while they fit).
    std::optional<Clock::time_point> full_since() const;
    // True while the writer waits for the peer to take bytes.
    bool writer_waiting() const { return writer_waiting_.load(); }
    // The writer: sends queued bytes until the socket is shut down or fails.
    void write_queued();
    // Shuts both directions down and ends the writer; later lines are refused.
    void shutdown();

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    SendQueue queue_;
    bool shut_ = false;
    std::atomic<bool> writer_waiting_{false};
};

// The instant of the last data received (TCP line or UDP datagram).
struct LastLine {
    std::atomic<Clock::rep> at;
    explicit LastLine(Clock::time_point t) : at(t.time_since_epoch().count()) {}
    void touch(Clock::time_point t) { at.store(t.time_since_epoch().count()); }
    Clock::time_point get() const { return Clock::time_point(Clock::duration(at.load())); }
};

class MatchConnection {
public:
    // `endpoint` is where `server` led (the feed's datagrams go there); without one, `server`
    // is read as an address literal, and no datagrams go out when it is not one. The program
    // stops, naming the thread, when the reader or the writer cannot be started.
    MatchConnection(std::shared_ptr<SharedSocket> socket, std::string server, std::shared_ptr<Inbox> inbox,
                    Clock::time_point now, std::optional<Endpoint> endpoint = std::nullopt,
                    const ThreadStart& start = start_thread);
    ~MatchConnection();
    MatchConnection(const MatchConnection&) = delete;
    MatchConnection& operator=(const MatchConnection&) = delete;

    Result<void> send_line(std::string_view text) { return socket_->send_line(text); }
    Clock::duration since_last_line(Clock::time_point now) const;
    // How long lines have been refused for want of room in the send queue (zero while they fit).
    Clock::duration send_full_for(Clock::time_point now) const;
    void shutdown() { socket_->shutdown(); }

    std::vector<ServerLine> drain() { return inbox_->drain(); }
    const std::shared_ptr<Inbox>& inbox() const { return inbox_; }
    const std::shared_ptr<SharedSocket>& socket() const { return socket_; }
    const std::shared_ptr<LastLine>& last_line() const { return last_line_; }
    const std::string& server() const { return server_; }
    const std::optional<Endpoint>& endpoint() const { return endpoint_; }

private:
    std::shared_ptr<SharedSocket> socket_;
    std::string server_;
    std::optional<Endpoint> endpoint_;
    std::shared_ptr<Inbox> inbox_;
    std::shared_ptr<LastLine> last_line_;
    std::thread reader_;
    std::thread writer_;
};

// The reason a link is lost for its send queue: refused lines for 30 s or more; none before.
std::optional<std::string> send_full_loss(const MatchConnection& connection, Clock::time_point now);

// Blocking connect: the name looked up, its first address (either family, no fallback to the
// next) connected to (5 s time-out, or until `cancel` is set), then HELLO {name}. A failure
// names the server and, when it was a name, the address tried.
Result<std::unique_ptr<MatchConnection>> connect_match_server(const std::string& server, const std::string& name,
                                                             const std::atomic<bool>* cancel = nullptr,
                                                             const Resolver& resolver = system_resolve);

// A background connect. Dropping it cancels the attempt and joins the thread, without waiting
// for a name lookup still under way. The program stops, naming the thread, when it cannot start.
class ConnectJob {
public:
    ConnectJob(std::string server, std::string name, Resolver resolver = system_resolve,
               const ThreadStart& start = start_thread);
    ~ConnectJob();
    ConnectJob(const ConnectJob&) = delete;
    ConnectJob& operator=(const ConnectJob&) = delete;
    // None while running; then the connection or the error, once.
    std::optional<Result<std::unique_ptr<MatchConnection>>> poll();

private:
    struct Slot {
        std::mutex mutex;
        bool done = false;
        std::optional<Result<std::unique_ptr<MatchConnection>>> result;
        std::atomic<bool> cancel{false};
    };
    std::shared_ptr<Slot> slot_;
    std::thread thread_;
};

// The reader's line splitting, apart from the socket: feeds bytes, emits complete lines and
// reports an over-long one.
class LineSplitter {
public:
    // Appends bytes; complete lines (without their line feed) go to `lines`. False once a line
    // reached 65,536 bytes without a line feed.
    bool feed(std::string_view bytes, std::vector<std::string>& lines);

private:
    std::string pending_;
};

// Invalid UTF-8 sequences become U+FFFD.
std::string lenient_utf8(std::string_view bytes);

// The player's name for HELLO: USERNAME, else USER, else "ИГРОК".
std::string player_name();
// VESK_NET_SERVER, else the default server.
std::string server_address();

}  // namespace vesk::net_match

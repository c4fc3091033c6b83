/*
 * Opens the TCP link to the match server and runs its reader and writer threads. Received bytes
 * pass through LineSplitter, lenient_utf8 and the line parser into the Inbox, which the frame
 * drains; outgoing text goes into SharedSocket's queue, which the writer empties. The threads hold
 * shared pointers to the parts they use, not to MatchConnection, and one mutex guards the socket's
 * queue and its shut flag. Teardown must shut the socket down before joining, because the reader
 * may sit in recv. ConnectJob runs the same blocking connect on a thread and passes the outcome
 * through a locked slot.
 */
#include "net_match/connection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/env.h"
#include "core/log.h"

namespace vesk::net_match {
namespace {

// The most the writer sends in one call.
constexpr size_t WRITE_CHUNK = 64 * 1024;

// Linux refuses thread names over 15 characters; "vesknet-connect" is exactly 15, and the result
// is not looked at, so a longer name would just not take effect.
void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

// The reader: lines until the socket ends, then one Disconnected notice.
void read_lines(std::shared_ptr<SharedSocket> socket, std::shared_ptr<Inbox> inbox, std::shared_ptr<LastLine> last) {
    name_thread("vesknet");
    LineSplitter splitter;
    std::vector<std::string> lines;
    char buf[8192];
    std::string reason;
    for (;;) {
        const ssize_t n = ::recv(socket->fd, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = errno == EAGAIN || errno == EWOULDBLOCK ? "таймаут чтения" : "ошибка чтения сокета";
            break;
        }
        if (n == 0) {
            reason = "сервер закрыл соединение (EOF)";
            break;
        }
        // Any received bytes count as life, even half a line or one the parser rejects.
        last->touch(Clock::now());
        lines.clear();
        const bool ok = splitter.feed(std::string_view(buf, static_cast<size_t>(n)), lines);
        for (const auto& l : lines)
            if (auto parsed = parse_server_line(trim(lenient_utf8(l)))) inbox->push(std::move(*parsed));
        if (!ok) {
            reason = "строка длиннее лимита";
            break;
        }
    }
    // Pushed last, so the receiver first handles whatever arrived before the loss.
    inbox->push(line::Disconnected{reason});
}

// The server as given, with the address it led to when that is another text.
std::string connect_target(const std::string& server, const Endpoint& where) {
    const std::string address = to_string(where);
    return address == server ? server : fmt::format("{} ({})", server, address);
}

}  // namespace

void Inbox::push(ServerLine line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<ServerLine> Inbox::drain() {
    std::lock_guard lock(mutex_);
    std::vector<ServerLine> out(std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
    lines_.clear();
    return out;
}

size_t Inbox::size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

void Inbox::requeue_front(std::vector<ServerLine> lines) {
    std::lock_guard lock(mutex_);
    // Lines pushed meanwhile stay behind: giving back A, B after C has arrived leaves A, B, C.
    lines_.insert(lines_.begin(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

// Closing waits for the last holder, so the descriptor number cannot be reused while a thread
// still reads or writes it.
SharedSocket::~SharedSocket() { ::close(fd); }

Result<void> SharedSocket::send_line(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (shut_) return fail("отправка серверу: связь закрыта");
    if (!queue_.push(text, Clock::now())) return fail("отправка серверу: очередь отправки полна");
    wake_.notify_one();
    return {};
}

std::optional<Clock::time_point> SharedSocket::full_since() const {
    std::lock_guard lock(mutex_);
    return queue_.full_since();
}

// Copies a chunk under the lock, sends it without the lock so that send_line is not held up by the
// network, then removes only the bytes the kernel took. If 10,000 of 65,536 bytes went out, the
// next round starts at byte 10,001. The pop relies on the front staying put since the copy: only
// this method calls pop or clear.
void SharedSocket::write_queued() {
    for (;;) {
        std::string chunk;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return shut_ || !queue_.empty(); });
            if (shut_) return;
            chunk = queue_.front(WRITE_CHUNK);
        }
        // The descriptor itself is blocking for the reader's sake, so MSG_DONTWAIT makes just this
        // call return at once; MSG_NOSIGNAL turns a closed peer into an error instead of a
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            std::lock_guard lock(mutex_);
            queue_.pop(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The shutdown wakes the wait; the time-out only bounds a wake that went astray.
            writer_waiting_ = true;
            pollfd p{fd, POLLOUT, 0};
            (void)::poll(&p, 1, 1000);
            writer_waiting_ = false;
            continue;
        }
        // A broken link: nothing more goes out, and the reader reports the loss.
        std::lock_guard lock(mutex_);
        shut_ = true;
        queue_.clear();
        return;
    }
}

void SharedSocket::shutdown() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or the writer could test the flag, miss the notice and go to sleep.
        shut_ = true;
        wake_.notify_all();
    }
    ::shutdown(fd, SHUT_RDWR);
}

// The parameter `server` has been moved from by the time endpoint_ is set, so that reads server_,
// which must stay declared before it.
MatchConnection::MatchConnection(std::shared_ptr<SharedSocket> socket, std::string server,
                                 std::shared_ptr<Inbox> inbox, Clock::time_point now, std::optional<Endpoint> endpoint,
                                 const ThreadStart& start)
    : socket_(std::move(socket)),
      server_(std::move(server)),
      endpoint_(endpoint ? endpoint : literal_endpoint(server_)),
      inbox_(std::move(inbox)),
      last_line_(std::make_shared<LastLine>(now)) {
    reader_ = start_needed_thread(start, "vesknet", [socket = socket_, inbox = inbox_, last = last_line_] {
        read_lines(socket, inbox, last);
    });
    writer_ = start_needed_thread(start, "vesknet-tx", [socket = socket_] {
        name_thread("vesknet-tx");
        socket->write_queued();
    });
}

MatchConnection::~MatchConnection() {
    socket_->shutdown();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
}

// The reader may touch the instant after the caller took `now`; without the clamp, data 2 ms newer
// would give -2 ms.
Clock::duration MatchConnection::since_last_line(Clock::time_point now) const {
    return std::max(Clock::duration::zero(), now - last_line_->get());
}

Clock::duration MatchConnection::send_full_for(Clock::time_point now) const {
    const auto since = socket_->full_since();
    return since ? std::max(Clock::duration::zero(), now - *since) : Clock::duration::zero();
}

std::optional<std::string> send_full_loss(const MatchConnection& connection, Clock::time_point now) {
    const auto full = connection.send_full_for(now);
    if (full < SEND_FULL_LOST) return std::nullopt;
    return fmt::format("очередь отправки полна {} с", std::chrono::duration_cast<std::chrono::seconds>(full).count());
}

bool LineSplitter::feed(std::string_view bytes, std::vector<std::string>& lines) {
    while (!bytes.empty()) {
        const size_t lf = bytes.find('\n');
        const size_t take = lf == std::string_view::npos ? bytes.size() : lf;
        // pending_ never exceeds MAX_SERVER_LINE - 1 bytes, so this cannot wrap below zero. With
        // the limit at 65,536 and 65,000 bytes pending, room is 535: 535 more bytes fit, 536 end
        // the feed.
        const size_t room = MAX_SERVER_LINE - 1 - pending_.size();
        if (take > room) return false;  // 65,536 bytes without a line feed
        pending_.append(bytes.substr(0, take));
        if (lf == std::string_view::npos) {
            if (pending_.size() >= MAX_SERVER_LINE) return false;
            return true;
        }
        lines.push_back(std::move(pending_));
        pending_.clear();
        bytes.remove_prefix(lf + 1);
    }
    return true;
}

std::string lenient_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length: 110 means two bytes, 1110 three,
        // 11110 four; a stray continuation byte gives 0 and is replaced.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len > 0 && i + len <= s.size() && env::is_valid_utf8(s.substr(i, len))) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a broken lead survives: C3
            // 41 becomes U+FFFD and A.
            ++i;
        }
    }
    return out;
}

Result<std::unique_ptr<MatchConnection>> connect_match_server(const std::string& server, const std::string& name,
                                                             const std::atomic<bool>* cancel, const Resolver& resolver) {
    const auto where = resolve_server(server, resolver, cancel);
    if (!where) return std::unexpected(where.error());
    // The first address only, of whichever family: a refused one is the join's failure, named.
    const std::string target = connect_target(server, *where);
    sockaddr_storage addr{};
    const socklen_t addr_len = to_sockaddr(*where, addr);
    const int fd = ::socket(where->address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return failf("сокет для {}: {}", target, std::strerror(errno));
    // Owns the descriptor from here, so every failed return below closes it.
    auto socket = std::make_shared<SharedSocket>(fd);
    // The socket is non-blocking, so a connect under way returns EINPROGRESS and is waited for in
    // 50 ms steps, which is how soon a cancel or the deadline is noticed.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), addr_len) != 0) {
        if (errno != EINPROGRESS) return failf("подключение к {}: {}", target, std::strerror(errno));
        const auto deadline = Clock::now() + CONNECT_TIMEOUT;
        for (;;) {
            if (cancel && cancel->load()) return failf("подключение к {} отменено", server);
            if (Clock::now() >= deadline) return failf("подключение к {}: время ожидания истекло", target);
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, 50);
            if (r < 0 && errno != EINTR) return failf("подключение к {}: {}", target, std::strerror(errno));
            if (r > 0) break;
        }
        // Writable also covers a failed attempt; SO_ERROR tells a refusal from a connection.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) return failf("подключение к {}: {}", target, std::strerror(err));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The constructor starts the threads, so HELLO can be queued right after it, ahead of any line
    // from the caller.
    auto conn = std::make_unique<MatchConnection>(socket, server, std::make_shared<Inbox>(), Clock::now(), *where);
    (void)conn->send_line("HELLO " + name);
    return conn;
}

ConnectJob::ConnectJob(std::string server, std::string name, Resolver resolver, const ThreadStart& start)
    : slot_(std::make_shared<Slot>()) {
    thread_ = start_needed_thread(start, "vesknet-connect", [slot = slot_, server = std::move(server),
                                                             name = std::move(name), resolver = std::move(resolver)] {
        name_thread("vesknet-connect");
        auto r = connect_match_server(server, name, &slot->cancel, resolver);
        // The lock is taken only after the connect has ended, so poll does not wait for the
        // network.
        std::lock_guard lock(slot->mutex);
        slot->result = std::move(r);
        slot->done = true;
    });
}

ConnectJob::~ConnectJob() {
    slot_->cancel = true;
    if (thread_.joinable()) thread_.join();
}

std::optional<Result<std::unique_ptr<MatchConnection>>> ConnectJob::poll() {
    std::lock_guard lock(slot_->mutex);
    if (!slot_->done || !slot_->result) return std::nullopt;
    auto r = std::move(slot_->result);
    // A moved-from optional still holds a value; without the reset a second poll would hand out an
    // empty connection.
    slot_->result.reset();
    return r;
}

std::string player_name() {
    if (auto v = env::get("USERNAME")) return *v;
    if (auto v = env::get("USER")) return *v;
    return "ИГРОК";
}

std::string server_address() { return env::get("VESK_NET_SERVER").value_or(std::string(DEFAULT_SERVER)); }

}  // namespace vesk::net_match

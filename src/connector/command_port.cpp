/*
 * Runs a TCP port on its own thread and serves one module at a time in strict turns: one state
 * line goes out, one command line comes back. The game side hands over states with send_state and
 * collects the answers with drain_commands, without ever waiting for the network. The two sides
 * meet in slot_ (at most one waiting state) and batches_ (parsed answers), both guarded by mutex_.
 * listen opens the socket and starts the thread; the destructor sets closing_, wakes the thread
 * from whatever it is blocked in and joins it.
 */
#include "connector/command_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "connector/command_line.h"
#include "connector/state_line.h"
#include "core/env.h"
#include "core/log.h"

namespace vesk::connector {
namespace {

// Size of one read, not a limit on a line: a longer line is gathered over several reads until
// MAX_COMMAND_LINE is passed.
constexpr size_t READ_BUFFER = 8192;

log::Target& command_port_logger() { return log::target("vesk::connector"); }

// A single send may take only part of the bytes, so the rest is offered again until nothing
// remains. MSG_NOSIGNAL turns a write to a closed connection into an error result; otherwise
// SIGPIPE could end the whole process.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What one read of a module line gave.
struct ModuleLine {
    enum class Kind { Line, TooLong, End } kind = Kind::End;
    std::string text;   // Line: the bytes up to and including the line feed
    size_t length = 0;  // TooLong: the bytes before the line feed, or those received before the end
    bool ended = false;  // TooLong: the stream ended before the line feed
};

// When the stream ended early the true length is unknown, so that message says "longer than" the
// bytes received, while the other gives the exact length.
void warn_too_long(const ModuleLine& line) {
    if (line.ended)
        command_port_logger().warn("CONNECT/1: строка модуля длиннее {} байт (предел {} байт) — отброшена, модуль ушёл до её конца",
                                   line.length, MAX_COMMAND_LINE);
    else
        command_port_logger().warn("CONNECT/1: строка модуля длиной {} байт больше предела {} байт — отброшена, ответ без команд",
                                   line.length, MAX_COMMAND_LINE);
}

// Module lines from the socket. A line longer than the limit is counted, never stored: its
// bytes are dropped as they arrive, up to its line feed.
class LineReader {
public:
    // The descriptor is borrowed and not closed here. Use one reader for the whole connection,
    // since carry_ may already hold the start of the next line.
    explicit LineReader(int fd) : fd_(fd) {}

    ModuleLine next() {
        char buf[READ_BUFFER];
        size_t dropped = 0;
        bool dropping = false;
        for (;;) {
            // The search resumes at scanned_, so a long line arriving in small pieces is not
            // searched from its start after each read.
            const size_t lf = carry_.find('\n', scanned_);
            if (lf != std::string::npos) {
                // The full length without the line feed: with 9000 bytes already dropped and the
                // line feed at position 500 it is 9500. A line of exactly MAX_COMMAND_LINE bytes
                // still passes, as its line feed is not counted.
                const size_t before_lf = dropped + lf;
                ModuleLine out = dropping || before_lf > MAX_COMMAND_LINE
                                     ? ModuleLine{ModuleLine::Kind::TooLong, {}, before_lf, false}
                                     : ModuleLine{ModuleLine::Kind::Line, carry_.substr(0, lf + 1), 0, false};
                carry_.erase(0, lf + 1);
                // The bytes left after the erase may already contain another line feed, so they
                // have to be searched from the beginning.
                scanned_ = 0;
                return out;
            }
            // Once the limit is passed, `dropping` stays set until the line feed, so the short
            // tail of an oversized line is not mistaken for a line of its own. Clearing here keeps
            // carry_ to the limit plus one read at most.
            if (dropping || carry_.size() > MAX_COMMAND_LINE) {
                dropping = true;
                dropped += carry_.size();
                carry_.clear();
            }
            scanned_ = carry_.size();
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The end of the stream (or an error) ends a line still arriving.
                if (dropping) return {ModuleLine::Kind::TooLong, {}, dropped, true};
                // A read error discards a partial line, whereas an orderly end of the stream
                // delivers it as a last line without a line feed. The call after that finds carry_
                // empty and returns End.
                if (n < 0 || carry_.empty()) return {};
                ModuleLine last{ModuleLine::Kind::Line, std::move(carry_), 0, false};
                // A moved-from string has an unspecified value, so it is emptied explicitly before
                // the reader is used again.
                carry_.clear();
                scanned_ = 0;
                return last;
            }
            carry_.append(buf, static_cast<size_t>(n));
        }
    }

private:
    int fd_;
    std::string carry_;   // bytes after the last line feed, kept for the next line
    size_t scanned_ = 0;  // bytes of carry_ known to hold no line feed
};

}  // namespace

Result<std::unique_ptr<CommandPort>> CommandPort::listen(const std::string& address, const ThreadStart& start) {
    const size_t colon = address.rfind(':');
    const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
    const std::string port_text = colon == std::string::npos ? "" : address.substr(colon + 1);
    char* end = nullptr;
    // strtoul stops at the first character that is no digit, so `end` exposes trailing text such
    // as "80x". A number too large for the type comes back as the largest value and fails the
    // 65535 test.
    const unsigned long port = std::strtoul(port_text.c_str(), &end, 10);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (port_text.empty() || *end != '\0' || port > 65535 || ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        return failf("адрес {} не разобран", address);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // The object exists before the socket, so each failure return below runs the destructor, which
    // closes the descriptor. The thread is not joinable yet at that point and is skipped.
    std::unique_ptr<CommandPort> p(new CommandPort());
    p->listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (p->listen_fd_ < 0) return failf("сокет: {}", std::strerror(errno));
    const int one = 1;
    ::setsockopt(p->listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(p->listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(p->listen_fd_, 4) != 0)
        return failf("{}: {}", address, std::strerror(errno));
    // Port 0 asks the system to choose a free port, so the number actually bound is read back from
    // the socket.
    socklen_t len = sizeof addr;
    ::getsockname(p->listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    p->port_ = ntohs(addr.sin_port);
    // Started last, because serve() uses listen_fd_ at once. The raw pointer stays valid when the
    // unique_ptr is moved, and the destructor joins the thread before the object goes away.
    p->thread_ = start_needed_thread(start, "connect-ipc", [raw = p.get()] { raw->serve(); });
    return p;
}

// The order matters: closing_ is set before any wake-up, so a woken thread sees it and leaves. The
// shutdowns release a blocked recv, send or accept, and the notification releases wait_state. The
// listening descriptor is closed only after the join, so its number cannot be reused while the
// thread still holds it.
CommandPort::~CommandPort() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        if (client_fd_ >= 0) ::shutdown(client_fd_, SHUT_RDWR);
    }
    state_ready_.notify_all();
    if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

void CommandPort::send_state(ConnectorState state) {
    {
        std::lock_guard lock(mutex_);
        // A state still waiting is kept and the new one is dropped, so a slow module makes the
        // game skip states instead of queueing them.
        if (slot_ || closing_) return;
        slot_ = std::move(state);
    }
    state_ready_.notify_one();
}

std::vector<Command> CommandPort::drain_commands() {
    std::lock_guard lock(mutex_);
    std::vector<Command> out;
    // Batches are joined in order of arrival, and the order inside each batch is kept.
    for (auto& b : batches_)
        for (auto& c : b) out.push_back(std::move(c));
    batches_.clear();
    return out;
}

std::optional<ConnectorState> CommandPort::wait_state() {
    std::unique_lock lock(mutex_);
    // The condition covers spurious wake-ups and a state stored before the wait began. Closing
    // wins over a waiting state, which is then not sent.
    state_ready_.wait(lock, [&] { return slot_.has_value() || closing_; });
    if (closing_) return std::nullopt;
    auto s = std::move(slot_);
    // Moving out of an optional leaves it engaged. Without the reset, send_state would go on
    // dropping states and the next wait would return the emptied one.
    slot_.reset();
    return s;
}

// One module; false when the port is closing.
bool CommandPort::serve_module(int fd) {
    LineReader reader(fd);
    for (;;) {
        const auto state = wait_state();
        if (!state) return false;
        // A failed write means this module is gone, not that the port is closing, so the result is
        // true and serve() accepts the next one.
        if (!send_all(fd, write_state(*state) + "\n")) return true;
        const ModuleLine line = reader.next();
        if (line.kind == ModuleLine::Kind::TooLong) {
            warn_too_long(line);
            if (line.ended) return true;
            continue;  // an answer without commands: the next state goes out
        }
        // Text that is not valid UTF-8 ends the connection, while broken JSON merely counts as an
        // answer without commands. Parsing then runs without the lock, which is taken only to
        // store the batch.
        if (line.kind == ModuleLine::Kind::End || !env::is_valid_utf8(line.text)) return true;
        auto commands = parse_commands(line.text);
        if (!commands.empty()) {
            std::lock_guard lock(mutex_);
            batches_.push_back(std::move(commands));
        }
    }
}

bool CommandPort::module_connected() const {
    std::lock_guard lock(mutex_);
    // The descriptor is cleared only after serve_module returns, so a module that has left still
    // counts as connected until a read or write notices.
    return client_fd_ >= 0;
}

void CommandPort::serve() {
    pthread_setname_np(pthread_self(), "connect-ipc");
    for (;;) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::lock_guard lock(mutex_);
            // The destructor's shutdown makes accept fail, and closing_ tells that case apart from
            // other failures, which are simply retried.
            if (closing_) return;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            // Covers a module accepted just as the port closes: the destructor saw no client then
            // and could not shut this one down, so serving it could block the join.
            if (closing_) {
                ::close(fd);
                return;
            }
            client_fd_ = fd;
        }
        // Turns off the delay TCP may add to small writes, which would slow each exchange of state
        // and answer.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        command_port_logger().info("CONNECT/1: модуль подключился");
        const bool go_on = serve_module(fd);
        {
            std::lock_guard lock(mutex_);
            // Cleared under the lock before the close, so the destructor cannot shut down a
            // descriptor number that already belongs to something else.
            client_fd_ = -1;
        }
        ::close(fd);
        if (!go_on) return;
        command_port_logger().info("CONNECT/1: модуль отключился — жду следующего");
    }
}

}  // namespace vesk::connector

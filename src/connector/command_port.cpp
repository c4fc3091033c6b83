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

constexpr size_t READ_BUFFER = 8192;
// A module line longer than this ends the connection rather than growing without bound.
constexpr size_t MAX_COMMAND_LINE = 1 << 20;

log::Target& command_port_logger() { return log::target("vesk::connector"); }

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Bytes up to and including the next line feed, or to the end of the stream; none on an
// error, at the end of the stream without bytes, or past the length limit.
std::optional<std::string> read_line(int fd, std::string& carry) {
    char buf[READ_BUFFER];
    for (;;) {
        const size_t lf = carry.find('\n');
        if (lf != std::string::npos) {
            std::string line = carry.substr(0, lf + 1);
            carry.erase(0, lf + 1);
            return line;
        }
        if (carry.size() > MAX_COMMAND_LINE) return std::nullopt;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) {
            if (carry.empty()) return std::nullopt;
            std::string line = std::move(carry);
            carry.clear();
            return line;
        }
        carry.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace

Result<std::unique_ptr<CommandPort>> CommandPort::listen(const std::string& address, const ThreadStart& start) {
    const size_t colon = address.rfind(':');
    const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
    const std::string port_text = colon == std::string::npos ? "" : address.substr(colon + 1);
    char* end = nullptr;
    const unsigned long port = std::strtoul(port_text.c_str(), &end, 10);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (port_text.empty() || *end != '\0' || port > 65535 || ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        return failf("адрес {} не разобран", address);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    std::unique_ptr<CommandPort> p(new CommandPort());
    p->listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (p->listen_fd_ < 0) return failf("сокет: {}", std::strerror(errno));
    const int one = 1;
    ::setsockopt(p->listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(p->listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(p->listen_fd_, 4) != 0)
        return failf("{}: {}", address, std::strerror(errno));
    socklen_t len = sizeof addr;
    ::getsockname(p->listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    p->port_ = ntohs(addr.sin_port);
    p->thread_ = start_needed_thread(start, "connect-ipc", [raw = p.get()] { raw->serve(); });
    return p;
}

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
        if (slot_ || closing_) return;
        slot_ = std::move(state);
    }
    state_ready_.notify_one();
}

std::vector<Command> CommandPort::drain_commands() {
    std::lock_guard lock(mutex_);
    std::vector<Command> out;
    for (auto& b : batches_)
        for (auto& c : b) out.push_back(std::move(c));
    batches_.clear();
    return out;
}

std::optional<ConnectorState> CommandPort::wait_state() {
    std::unique_lock lock(mutex_);
    state_ready_.wait(lock, [&] { return slot_.has_value() || closing_; });
    if (closing_) return std::nullopt;
    auto s = std::move(slot_);
    slot_.reset();
    return s;
}

// One module; false when the port is closing.
bool CommandPort::serve_module(int fd) {
    std::string carry;
    for (;;) {
        const auto state = wait_state();
        if (!state) return false;
        if (!send_all(fd, write_state(*state) + "\n")) return true;
        const auto line = read_line(fd, carry);
        if (!line || !env::is_valid_utf8(*line)) return true;
        auto commands = parse_commands(*line);
        if (!commands.empty()) {
            std::lock_guard lock(mutex_);
            batches_.push_back(std::move(commands));
        }
    }
}

bool CommandPort::module_connected() const {
    std::lock_guard lock(mutex_);
    return client_fd_ >= 0;
}

void CommandPort::serve() {
    pthread_setname_np(pthread_self(), "connect-ipc");
    for (;;) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::lock_guard lock(mutex_);
            if (closing_) return;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            if (closing_) {
                ::close(fd);
                return;
            }
            client_fd_ = fd;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        command_port_logger().info("CONNECT/1: модуль подключился");
        const bool go_on = serve_module(fd);
        {
            std::lock_guard lock(mutex_);
            client_fd_ = -1;
        }
        ::close(fd);
        if (!go_on) return;
        command_port_logger().info("CONNECT/1: модуль отключился — жду следующего");
    }
}

}  // namespace vesk::connector

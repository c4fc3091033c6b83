/*
 * Runs one thread that accepts connections and one per client that cuts the received bytes into
 * lines, records them and, in relay mode, answers them through on_line. mutex_ guards the client
 * list, the recorded lines and the relay state; a client's write_mutex keeps whole lines together
 * on its socket and, where both are held, is taken second. Clients stay in the list after they
 * leave, so an index remains valid for the server's lifetime. Sockets are only shut down while
 * threads run and are closed by stop() after the joins.
 */
#include "fixture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace vesk::net_match::testing {

// Shared by the client list and the thread serving it. The descriptor stays open until stop() has
// joined that thread, so its number cannot be reused under a running recv.
struct FixtureServer::Client {
    int fd = -1;
    std::mutex write_mutex;
    std::vector<std::string> lines;
    // -1 until HOST, JOIN or REJOIN gives a side; until then broadcasts pass this client over.
    int side = -1;
    bool open = true;
};

FixtureServer::FixtureServer() : FixtureServer(Options{}) {}

FixtureServer::FixtureServer(Options options) : options_(options) {
    const int family = options_.ipv6 ? AF_INET6 : AF_INET;
    listen_fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname below reads back
    // which.
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (options_.ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
        len = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof *v4;
    }
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listen_fd_, 8) != 0)
        throw std::runtime_error("fixture server: bind");
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(options_.ipv6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    // Started last, when the socket listens and port_ is set, since the thread uses the members at
    // once.
    acceptor_ = std::thread([this] { accept_loop(); });
}

FixtureServer::~FixtureServer() { stop(); }

bool FixtureServer::ipv6_loopback_available() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    // Binding, not just creating the socket, is the test: a system can offer IPv6 sockets and
    // still have no ::1 address.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

std::string FixtureServer::address() const {
    return (options_.ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port_);
}

void FixtureServer::stop() {
    // Only the first call does the work, so a test may stop the server early and the destructor
    // then finds nothing left to do.
    if (stopping_.exchange(true)) return;
    ::shutdown(listen_fd_, SHUT_RDWR);
    // Once the acceptor has ended, no client or thread can be added, so the loops below see
    // complete lists.
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (auto& c : clients_) ::shutdown(c->fd, SHUT_RDWR);
    }
    // Joined without mutex_, because a serving thread needs it for its last lines and for its
    // exit; holding it here would deadlock.
    for (auto& t : servers_) t.join();
    for (auto& c : clients_) ::close(c->fd);
    ::close(listen_fd_);
}

void FixtureServer::accept_loop() {
    while (!stopping_) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // Shutting down the listening socket makes accept4 fail, and stopping_ tells that apart
        // from an error worth another try.
        if (fd < 0) {
            if (stopping_) return;
            continue;
        }
        auto c = std::make_shared<Client>();
        c->fd = fd;
        // Client and thread are added under one lock; the position in the list is the accept order
        // that tests use as the index.
        std::lock_guard lock(mutex_);
        clients_.push_back(c);
        servers_.emplace_back([this, c] { serve(c); });
    }
}

void FixtureServer::serve(std::shared_ptr<Client> c) {
    std::string pending;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        size_t lf;
        // TCP keeps no line borders, so one recv may bring several lines or part of one. After "B
        // 1 []\nB 2" the first line is handled and "B 2" waits for the rest.
        while ((lf = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            std::lock_guard lock(mutex_);
            // Recorded before the silence check, so a test can still read what arrived while the
            // server gives no answers.
            c->lines.push_back(line);
            if (options_.relay && !silent_) on_line(*c, line);
        }
    }
    std::lock_guard lock(mutex_);
    c->open = false;
    // After GO the leaver is only noted: on_line then supplies its empty buckets, and returning
    // here keeps PEERDOWN from being sent.
    if (options_.relay && options_.stand_in_for_gone && c->side >= 0 && go_sent_) {
        gone_side_ = c->side;
        return;
    }
    if (options_.relay && c->side >= 0 && go_sent_)
        for (auto& other : clients_)
            if (other.get() != c.get() && other->open && other->side >= 0) send_to(*other, "PEERDOWN");
}

// Called with mutex_ held.
void FixtureServer::on_line(Client& c, const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "PING") {
        send_to(c, "PONG");
    } else if (word == "HOST") {
        hosted_ = true;
        c.side = 0;
        send_to(c, "HOSTED 1");
    } else if (word == "JOIN") {
        // Set before the loop so that the joiner is among those told; with seed 7 the host gets
        // "START 7 0" and the joiner "START 7 1".
        c.side = 1;
        for (auto& other : clients_)
            if (other->side >= 0 && other->open) send_to(*other, "START " + std::to_string(options_.seed) + " " +
                                                                     std::to_string(other->side));
    } else if (word == "READY") {
        // Counts READY lines and fires on exactly the second, so a further one does not repeat GO.
        if (++ready_ == 2) {
            go_sent_ = true;
            broadcast("GO");
        }
    } else if (word == "B") {
        uint64_t bucket = 0;
        in >> bucket;
        std::string body;
        std::getline(in, body);
        if (!body.empty() && body[0] == ' ') body.erase(0, 1);
        const auto key = std::pair{bucket, static_cast<uint8_t>(c.side)};
        // The first body for a bucket and side stands; a repeat is neither relayed nor
        // acknowledged again.
        if (relayed_.count(key)) return;
        relayed_[key] = body;
        broadcast("C " + std::to_string(bucket) + " " + std::to_string(c.side) + " " + body);
        // Acknowledges with the next bucket wanted: bucket 4 gives "ACK 5 0", to the sender only.
        if (options_.send_ack) send_to(c, "ACK " + std::to_string(bucket + 1) + " 0");
        if (gone_side_ >= 0 && gone_side_ != c.side) {
            const auto gone = std::pair{bucket, static_cast<uint8_t>(gone_side_)};
            // A bucket the gone side sent before leaving keeps its real body. The filler is stored
            // as well, so a later RESYNC replays it.
            if (!relayed_.count(gone)) {
                relayed_[gone] = "[]";
                broadcast("C " + std::to_string(bucket) + " " + std::to_string(gone_side_) + " []");
            }
        }
    } else if (word == "REJOIN") {
        uint64_t game = 0;
        int side = 0;
        in >> game >> side;
        // A reconnected client is a new entry without a side; taking the side over makes
        // broadcasts reach it again.
        c.side = side;
    } else if (word == "RESYNC") {
        uint64_t from = 0;
        in >> from;
        // Replay every relayed part from that bucket on, then tell both the link is whole.
        for (const auto& [key, body] : relayed_)
            if (key.first >= from)
                send_to(c, "C " + std::to_string(key.first) + " " + std::to_string(key.second) + " " + body);
        broadcast("PEERUP");
    }
}

void FixtureServer::send_to(Client& c, const std::string& line) {
    // Callers hold mutex_, which guards this flag.
    if (!c.open) return;
    std::lock_guard w(c.write_mutex);
    const std::string bytes = line + "\n";
    (void)::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void FixtureServer::broadcast(const std::string& line) {
    for (auto& c : clients_)
        if (c->open && c->side >= 0) send_to(*c, line);
}

std::vector<std::string> FixtureServer::lines(size_t client) const {
    std::lock_guard lock(mutex_);
    // An unknown index gives an empty list, so tests can poll before the client has connected.
    return client < clients_.size() ? clients_[client]->lines : std::vector<std::string>{};
}

size_t FixtureServer::clients() const {
    std::lock_guard lock(mutex_);
    return clients_.size();
}

bool FixtureServer::send_raw(size_t client, const std::string& bytes) {
    std::shared_ptr<Client> c;
    {
        std::lock_guard lock(mutex_);
        if (client >= clients_.size()) return false;
        c = clients_[client];
    }
    // mutex_ is already released, so a send that blocks on a slow reader does not hold up the rest
    // of the server; the shared pointer keeps the client alive.
    std::lock_guard w(c->write_mutex);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(c->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void FixtureServer::drop(size_t client) {
    std::lock_guard lock(mutex_);
    // Shutting down wakes the serving thread's recv, which then marks the client as gone and tells
    // the peer if the relay rules call for it.
    if (client < clients_.size()) ::shutdown(clients_[client]->fd, SHUT_RDWR);
}

bool FixtureServer::wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline) const {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last check, so a condition met during the final sleep still counts. The condition runs
    // on the calling thread without mutex_, so it may call lines() or clients().
    return done();
}

}  // namespace vesk::net_match::testing

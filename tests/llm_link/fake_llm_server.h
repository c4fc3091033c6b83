#pragma once
// A scripted stand-in for a chat-completions provider on 127.0.0.1:0. Each path answers from
// its own queue of responses (the last one repeats); every request is recorded with its
// target (origin or absolute form), headers in order and body. It also serves as an HTTP proxy,
// since absolute-form targets are matched by their path. Stopped and joined by the destructor.
// Huge and endless bodies are streamed piece by piece, never held whole; a client that hangs
// up ends the stream, and the bytes that went out are counted.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk::test {

struct FakeAnswer {
    FakeAnswer(int status_ = 200, std::string body_ = {}, std::string extra_headers_ = {}, int delay_ms_ = 0)
        : status(status_), body(std::move(body_)), extra_headers(std::move(extra_headers_)), delay_ms(delay_ms_) {}
    int status = 200;
    std::string body;
    std::string extra_headers;  // each line ending in "\r\n"
    int delay_ms = 0;
    // Sent as it stands in place of a formed answer (a broken status line, say).
    std::optional<std::string> raw;
    // A streamed body in place of `body`: piece(i) is the i-th piece, none ends it. Without a
    // `length` no Content-Length goes out and the body runs until the connection closes.
    std::function<std::optional<std::string>(size_t)> piece;
    std::optional<size_t> length;
    int pause_ms = 0;  // between pieces
};

// `total` bytes: `head`, filler bytes, then `tail` (for a JSON document of any size).
inline std::function<std::optional<std::string>(size_t)> sized_pieces(std::string head, size_t total,
                                                                       std::string tail, char filler = 'a') {
    constexpr size_t PIECE = 64 * 1024;
    return [head = std::move(head), tail = std::move(tail), total, filler](size_t i) -> std::optional<std::string> {
        const size_t middle = total - head.size() - tail.size();
        const size_t pieces = (middle + PIECE - 1) / PIECE;
        if (i == 0) return head;
        if (i <= pieces) return std::string(i < pieces ? PIECE : middle - (pieces - 1) * PIECE, filler);
        if (i == pieces + 1) return tail;
        return std::nullopt;
    };
}

// The same piece for ever.
inline std::function<std::optional<std::string>(size_t)> endless_pieces(std::string piece) {
    return [piece = std::move(piece)](size_t) -> std::optional<std::string> { return piece; };
}

struct FakeRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (n == name) return v;
        return {};
    }
    bool has_header(const std::string& name) const {
        for (const auto& h : headers)
            if (h.first == name) return true;
        return false;
    }
};

class FakeLlmServer {
public:
    FakeLlmServer() {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeLlmServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
    }
    FakeLlmServer(const FakeLlmServer&) = delete;
    FakeLlmServer& operator=(const FakeLlmServer&) = delete;

    uint16_t port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Appends answers to a path's script.
    void script(const std::string& path, std::vector<FakeAnswer> answers) {
        std::lock_guard lock(mutex_);
        for (auto& a : answers) scripts_[path].push_back(std::move(a));
    }

    // Answers computed from each request, asked before the path's script; none falls through
    // to the script. Called on the server's thread.
    using Responder = std::function<std::optional<FakeAnswer>(const FakeRequest&)>;
    void respond(Responder responder) {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }

    std::vector<FakeRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Body bytes of all streamed answers that the client took.
    size_t streamed_bytes() const { return streamed_.load(); }
    size_t count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& r : requests_)
            if (path_of(r.target) == path) ++n;
        return n;
    }

private:
    static std::string path_of(const std::string& target) {
        const size_t scheme = target.find("://");
        if (scheme == std::string::npos) return target;
        const size_t slash = target.find('/', scheme + 3);
        return slash == std::string::npos ? "/" : target.substr(slash);
    }

    void serve() {
        while (!stop_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) continue;
            answer(fd);
            ::close(fd);
        }
    }

    bool read_more(int fd, std::string& into) {
        char buf[8192];
        for (int waited = 0; waited < 5000 && !stop_; waited += 20) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            into.append(buf, static_cast<size_t>(n));
            return true;
        }
        return false;
    }

    void answer(int fd) {
        std::string raw;
        while (raw.find("\r\n\r\n") == std::string::npos)
            if (!read_more(fd, raw)) return;
        const size_t head_end = raw.find("\r\n\r\n");
        FakeRequest req;
        size_t line_end = raw.find("\r\n");
        const std::string first = raw.substr(0, line_end);
        const size_t sp1 = first.find(' ');
        const size_t sp2 = first.find(' ', sp1 + 1);
        req.method = first.substr(0, sp1);
        req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t content_length = 0;
        for (size_t pos = line_end + 2; pos < head_end;) {
            const size_t end = raw.find("\r\n", pos);
            const std::string line = raw.substr(pos, end - pos);
            const size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            if (name == "Content-Length") content_length = std::stoul(value);
            req.headers.emplace_back(std::move(name), std::move(value));
            pos = end + 2;
        }
        std::string body = raw.substr(head_end + 4);
        while (body.size() < content_length)
            if (!read_more(fd, body)) return;
        req.body = body.substr(0, content_length);
        FakeAnswer a{404, "no", "", 0};
        {
            std::lock_guard lock(mutex_);
            auto it = scripts_.find(path_of(req.target));
            if (auto computed = responder_ ? responder_(req) : std::nullopt) {
                a = std::move(*computed);
            } else if (it != scripts_.end() && !it->second.empty()) {
                a = it->second.front();
                if (it->second.size() > 1) it->second.pop_front();
            }
            requests_.push_back(std::move(req));
        }
        pause(a.delay_ms);
        if (a.raw) {
            send_all(fd, *a.raw);
            return;
        }
        if (!a.piece) {
            send_all(fd, "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Length: " +
                             std::to_string(a.body.size()) + "\r\nConnection: close\r\n" + a.extra_headers + "\r\n" +
                             a.body);
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(a.status) + " X\r\n";
        if (a.length) head += "Content-Length: " + std::to_string(*a.length) + "\r\n";
        if (!send_all(fd, head + "Connection: close\r\n" + a.extra_headers + "\r\n")) return;
        for (size_t i = 0; !stop_; ++i) {
            const auto piece = a.piece(i);
            if (!piece) return;
            if (!send_all(fd, *piece)) return;
            streamed_ += piece->size();
            pause(a.pause_ms);
        }
    }

    void pause(int ms) const {
        for (int waited = 0; waited < ms && !stop_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // False when the client has gone or the server stops.
    bool send_all(int fd, const std::string& out) const {
        const char* p = out.data();
        size_t left = out.size();
        while (left > 0) {
            if (stop_) return false;
            pollfd w{fd, POLLOUT, 0};
            if (::poll(&w, 1, 20) <= 0) continue;
            ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) return false;
            p += n;
            left -= static_cast<size_t>(n);
        }
        return true;
    }

    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> streamed_{0};
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<FakeAnswer>> scripts_;
    Responder responder_;
    std::vector<FakeRequest> requests_;
    std::thread thread_;
};

}  // namespace vesk::test

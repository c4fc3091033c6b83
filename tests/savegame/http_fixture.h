/*
 * Serves canned HTTP replies from a background thread so that a test can download from a real
 * socket on loopback. The constructor binds and listens before it starts the thread, so a URL
 * works as soon as the object exists. The test registers replies by path; the thread accepts one
 * connection at a time, looks the path up and answers 404 for unknown ones. The reply table is
 * shared under a mutex, while the stop flag and the request counter are atomics.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for link-import tests: fixed responses by path, one
// request per connection, stopped and joined by the destructor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk::test {

struct HttpResponse {
    int status = 200;
    std::string extra_headers;  // each line ending in "\r\n"
    std::vector<uint8_t> body;
};

class LocalHttpServer {
public:
    LocalHttpServer() {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so parallel test runs do not collide;
        // getsockname below reads the chosen one back.
        addr.sin_port = 0;
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because serve() uses the listening socket at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer() {
        // The flag must be set before the join, and the socket closed after it, since serve()
        // polls that descriptor until it returns.
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void route(const std::string& path, HttpResponse response) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(response);
    }

    // Counts requests answered with 404 too, but not connections dropped before their headers were
    // complete.
    int requests() const { return requests_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listen_fd_, POLLIN, 0};
            // The 50 ms timeout bounds how long an idle loop takes to notice stop_.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) continue;
            answer(fd);
            ::close(fd);
        }
    }

    void answer(int fd) {
        std::string request;
        char buf[4096];
        // Reads up to the blank line that ends the headers; a request body is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        requests_++;
        const size_t sp1 = request.find(' ');
        const size_t sp2 = request.find(' ', sp1 + 1);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4,
        // "/a". A query string stays part of the key.
        const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        HttpResponse response{404, "", {'n', 'o'}};
        {
            std::lock_guard lock(mutex_);
            // Copied under the lock, so a slow send does not block route().
            if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
        }
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\nContent-Length: " +
                           std::to_string(response.body.size()) + "\r\nConnection: close\r\n" +
                           response.extra_headers + "\r\n";
        if (!send_all(fd, head.data(), head.size())) return;
        send_all(fd, response.body.data(), response.body.size());
    }

    static bool send_all(int fd, const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            // Without MSG_NOSIGNAL a client that hangs up early would kill the test process with
            // SIGPIPE. A send may also take only part of the data, hence the loop.
            ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, HttpResponse> routes_;
    std::thread thread_;
};

}  // namespace vesk::test

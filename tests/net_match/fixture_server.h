#pragma once
// A match-server stand-in for tests: listens on 127.0.0.1 (or ::1) with an ephemeral port, accepts
// clients, records every line they send and lets the test send lines, drop links and fall
// silent. Optionally plays a real lobby and relay (host side 0; two READY give GO; B lines
// relayed to both as C lines plus an ACK; PING answered; REJOIN/RESYNC replay and PEERDOWN,
// PEERUP and PEERLEFT). Every thread is joined by stop() or the destructor.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk::net_match::testing {

class FixtureServer {
public:
    struct Options {
        bool relay = false;      // play lobby and relay
        bool send_ack = true;    // ACK every relayed bucket
        uint64_t seed = 4242;    // START seed
        // After GO, a peer that leaves is answered for: each later bucket of the one staying is
        // relayed with an empty bucket of the gone side, and no PEERDOWN is sent.
        bool stand_in_for_gone = false;
        bool ipv6 = false;  // listen on ::1 instead of 127.0.0.1
    };
    // Whether a socket can be bound to ::1 on this machine.
    static bool ipv6_loopback_available();
    FixtureServer();
    explicit FixtureServer(Options options);
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    uint16_t port() const { return port_; }
    // "127.0.0.1:{port}", or "[::1]:{port}" on IPv6.
    std::string address() const;

    // Lines received from client number i (in accept order), and all clients' count.
    std::vector<std::string> lines(size_t client) const;
    size_t clients() const;
    // Sends a raw text (add the line feed yourself) to client i; false when it is gone.
    bool send_raw(size_t client, const std::string& bytes);
    // Closes client i's socket (a dropped link).
    void drop(size_t client);
    // Stops answering and relaying (silence) while set.
    void set_silent(bool silent) { silent_ = silent; }
    // Waits until `done` holds or the deadline passes.
    bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;
    void stop();

private:
    struct Client;
    void accept_loop();
    void serve(std::shared_ptr<Client> c);
    void on_line(Client& c, const std::string& line);
    void send_to(Client& c, const std::string& line);
    void broadcast(const std::string& line);

    Options options_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> silent_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Client>> clients_;
    std::vector<std::thread> servers_;
    // Relay state.
    int ready_ = 0;
    bool hosted_ = false;
    bool go_sent_ = false;
    std::map<std::pair<uint64_t, uint8_t>, std::string> relayed_;  // (bucket, side) → body
    int gone_side_ = -1;  // the side answered for (stand_in_for_gone)
};

}  // namespace vesk::net_match::testing

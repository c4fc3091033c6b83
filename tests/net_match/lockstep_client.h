#pragma once
// Headless match clients for the lockstep tests: each has its connection, its match record and
// its own simulation thread, and records its world's hash every 30 ticks.

#include <glm/geometric.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_server.h"
#include "net_match/driver.h"
#include "net_match/match_routing.h"
#include "sim_thread/sim_thread.h"
#include "simulation/state_hash.h"

namespace vesk::net_match::testing {

using namespace std::chrono_literals;

inline constexpr uint64_t UNITS_PER_SIDE = 6;
inline const glm::vec3 LOCKSTEP_SITE{0.0f, 0.0f, 1.0f};

// One headless client: connection, match record, its own simulation thread.
struct Client {
    NetSession session;
    std::optional<sim_thread::SimThread> sim;
    SimControl control;
    std::mutex hash_mutex;
    std::map<uint64_t, uint64_t> hashes;  // tick → world hash, every 30 ticks
    std::vector<std::string> printed;

    void start_world(uint64_t seed, uint8_t side) {
        join_match(session, seed, side, Clock::now());
        sim_thread::SpawnOptions options;
        options.on_step = [this](const Simulation& s) {
            if (s.tick % 30 != 0) return;
            const uint64_t h = state_hash(s);
            std::lock_guard lock(hash_mutex);
            hashes[s.tick] = h;
        };
        options.copier = nullptr;
        sim = sim_thread::SimThread::spawn(Simulation::create(UNITS_PER_SIDE, seed, LOCKSTEP_SITE), {seed, {0.0, 0.0, 1.0}, false},
                                           std::move(options));
        sim->set_tick_limit(BUCKET_DELAY_TICKS - 1);
        control = sim_control(*sim);
    }
    std::shared_ptr<const WorldSnapshot> snapshot() const { return sim->snapshot_shared(); }
    void frame() {
        const auto snap = snapshot();
        net_match_frame(session, FrameView{snap->tick, snap->verdict}, &control, Clock::now());
    }
    // An order as the executor would route it during the match.
    void order(const Command& c) {
        const auto snap = snapshot();
        auto route = route_match_command(c, session.match->selection, session.match->own_side, snap.get());
        for (auto& p : route.payloads) session.match->queue_command(std::move(p));
    }
    std::vector<uint32_t> own_units() const {
        const auto snap = snapshot();
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < snap->faction.size(); ++i)
            if (snap->faction[i] == session.match->own_side && snap->state[i] != 3) ids.push_back(i);
        return ids;
    }
};

// Lobby until START: the frame's part, done here by hand.
inline std::optional<line::Start> wait_start(Client& c) {
    const auto until = Clock::now() + 20s;
    while (Clock::now() < until) {
        for (auto& l : c.session.connection->drain())
            if (auto* s = std::get_if<line::Start>(&l)) return *s;
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

// Both clients connect, the host hosts and the joiner joins (the server's seed 4242); at START
// each starts its world, `before_ready` adds the same set-up to both, and each sends READY.
inline void start_match(FixtureServer& server, Client& host, Client& joiner,
                        const std::function<void(Client&)>& before_ready = {}) {
    for (Client* c : {&host, &joiner}) {
        c->session.server = server.address();
        c->session.name = c == &host ? "host" : "joiner";
        c->session.print = [c](const std::string& l) { c->printed.push_back(l); };
        auto conn = connect_match_server(server.address(), c->session.name);
        ASSERT_TRUE(conn) << conn.error().to_string();
        c->session.connection = std::move(*conn);
    }
    ASSERT_TRUE(host.session.connection->send_line("HOST"));
    ASSERT_TRUE(server.wait_for([&] { return server.lines(0).size() >= 2; }));
    ASSERT_TRUE(joiner.session.connection->send_line("JOIN 1"));
    for (Client* c : {&host, &joiner}) {
        const auto start = wait_start(*c);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->seed, 4242u);
        EXPECT_EQ(start->side, c == &host ? 0 : 1);
        c->start_world(start->seed, start->side);
        if (before_ready) before_ready(*c);
        ASSERT_TRUE(c->session.connection->send_line("READY"));
    }
}

// Every tick for which both clients recorded a hash, with the two hashes.
inline std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> common_hashes(Client& a, Client& b) {
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> out;
    std::scoped_lock lock(a.hash_mutex, b.hash_mutex);
    for (const auto& [tick, h] : a.hashes)
        if (const auto it = b.hashes.find(tick); it != b.hashes.end()) out.emplace_back(tick, h, it->second);
    return out;
}

}  // namespace vesk::net_match::testing

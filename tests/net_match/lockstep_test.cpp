#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/log.h"
#include "fixture_server.h"
#include "net_match/driver.h"
#include "net_match/match_routing.h"
#include "sim_thread/sim_thread.h"
#include "simulation/state_hash.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t UNITS_PER_SIDE = 6;
constexpr auto PLAY_TIME = 60s;
constexpr auto DROP_AT = 20s;
const glm::vec3 LOCKSTEP_SITE{0.0f, 0.0f, 1.0f};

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
std::optional<line::Start> wait_start(Client& c) {
    const auto until = Clock::now() + 20s;
    while (Clock::now() < until) {
        for (auto& l : c.session.connection->drain())
            if (auto* s = std::get_if<line::Start>(&l)) return *s;
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

TEST(NetLockstep, TwoClientsStepOneWorldThroughADroppedLinkAndReconnect) {
    testing::FixtureServer server({.relay = true, .send_ack = true, .seed = 4242});
    log::Capture cap;
    Client host, joiner;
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
        // Identical set-up on both worlds before the clock: resources and a main base for side 0.
        const auto snap = c->snapshot();
        const DVec3 base = normalize(snap->normal[0] + DVec3{60.0 / R, 0.0, 0.0});
        std::vector<TimedCommand> setup;
        setup.push_back({cmd::GrantResources{0, 5000.0f, 5000.0f, 500.0f}, 1, CommandOrigin::system()});
        setup.push_back({cmd::PlaceBuilding{0, BuildingKind::MainBase, base, normalize(glm::cross(DVec3{0.0, 1.0, 0.0}, base))},
                         1, CommandOrigin::system()});
        c->sim->send_commands(std::move(setup));
        ASSERT_TRUE(c->session.connection->send_line("READY"));
    }

    const auto begin = Clock::now();
    bool dropped = false, sabatier_sent = false;
    int script_second = -1;
    while (Clock::now() - begin < PLAY_TIME) {
        host.frame();
        joiner.frame();
        const auto t = Clock::now() - begin;
        const int second = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(t).count());
        if (second != script_second && host.session.match->clock_started) {
            script_second = second;
            // Both sides give orders every second; the host also tries the commands that must
            // not touch only one world.
            for (Client* c : {&host, &joiner}) {
                const auto ids = c->own_units();
                if (ids.empty()) continue;
                const auto snap = c->snapshot();
                const DVec3 here = snap->normal[ids[0]];
                const double step = ((second % 4) - 1.5) * 80.0 / R;
                c->order(cmd::Select{ids, false});
                c->order(cmd::Move{normalize(here + DVec3{step, step * 0.5, 0.0})});
                if (second % 5 == 0) c->order(cmd::QueueTessarin{0, here, here});
            }
            if (second % 3 == 0) {
                host.order(cmd::Select{{1}, true});
                host.order(cmd::AttackBuilding{0});
                host.order(cmd::UnqueueTessarin{0, {0.0, 0.0, 1.0}});
                host.order(cmd::HopperAutoLand{0});
            }
            if (!sabatier_sent && second >= 5) {
                const auto snap = host.snapshot();
                const DVec3 at = normalize(snap->normal[0] + DVec3{0.0, 120.0 / R, 0.0});
                host.order(cmd::BuildAt{0, BuildingKind::Sabatier, at});
                sabatier_sent = true;
            }
        }
        if (!dropped && t >= DROP_AT) {
            server.drop(1);  // the joiner's link
            dropped = true;
        }
        std::this_thread::sleep_for(5ms);
    }

    // Both reached far into the match; every hash both have is equal.
    const uint64_t host_tick = host.snapshot()->tick, join_tick = joiner.snapshot()->tick;
    EXPECT_GT(host_tick, 1200u);
    EXPECT_GT(join_tick, 1200u);
    size_t compared = 0;
    {
        std::scoped_lock lock(host.hash_mutex, joiner.hash_mutex);
        for (const auto& [tick, h] : host.hashes) {
            const auto it = joiner.hashes.find(tick);
            if (it == joiner.hashes.end()) continue;
            EXPECT_EQ(h, it->second) << "tick " << tick;
            ++compared;
        }
    }
    EXPECT_GT(compared, 40u);
    EXPECT_TRUE(cap.contains("СЕТЕВОЙ МАТЧ: разрыв связи"));
    EXPECT_TRUE(cap.contains("СЕТЕВОЙ МАТЧ: связь восстановлена (PEERUP)"));
    EXPECT_TRUE(cap.contains("СЕТЬ build: сторона 0 закладывает Sabatier (PlaceBuilding exec "));
    for (Client* c : {&host, &joiner}) {
        const auto snap = c->snapshot();
        bool sabatier = false;
        for (const auto& b : snap->buildings) sabatier |= b.kind == BuildingKind::Sabatier && b.faction == 0;
        EXPECT_TRUE(sabatier) << c->session.name;
        EXPECT_TRUE(c->printed.empty()) << c->printed.front();  // no result: the match goes on
    }
    for (Client* c : {&host, &joiner}) {
        c->sim->stop();
        c->session = NetSession{};
    }
}

}  // namespace
}  // namespace vesk::net_match

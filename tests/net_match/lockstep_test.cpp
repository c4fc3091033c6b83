#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "core/log.h"
#include "fixture_server.h"
#include "lockstep_client.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::start_match;

// The match is paced by the host world's ticks, not the wall clock: a crowded machine plays
// it in more wall seconds. Orders every second of the world, the link dropped at its 20th.
constexpr uint64_t PLAY_TICKS = 1500;
constexpr uint64_t DROP_AT_TICK = 600;
constexpr uint64_t TICKS_PER_SCRIPT_SECOND = 30;
// A bound only: without a new tick this long on either world the match has stalled.
constexpr auto STALL = 120s;

TEST(NetLockstep, TwoClientsStepOneWorldThroughADroppedLinkAndReconnect) {
    testing::FixtureServer server({.relay = true, .send_ack = true, .seed = 4242});
    log::Capture cap;
    Client host, joiner;
    // Identical set-up on both worlds before the clock: resources and a main base for side 0.
    start_match(server, host, joiner, [](Client& c) {
        const auto snap = c.snapshot();
        const DVec3 base = normalize(snap->normal[0] + DVec3{60.0 / R, 0.0, 0.0});
        std::vector<TimedCommand> setup;
        setup.push_back({cmd::GrantResources{0, 5000.0f, 5000.0f, 500.0f}, 1, CommandOrigin::system()});
        setup.push_back({cmd::PlaceBuilding{0, BuildingKind::MainBase, base, normalize(glm::cross(DVec3{0.0, 1.0, 0.0}, base))},
                         1, CommandOrigin::system()});
        c.sim->send_commands(std::move(setup));
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    bool dropped = false, sabatier_sent = false;
    int script_second = -1;
    uint64_t last_ticks = 0;
    auto last_progress = Clock::now();
    while (host.snapshot()->tick < PLAY_TICKS || joiner.snapshot()->tick < PLAY_TICKS) {
        host.frame();
        joiner.frame();
        const uint64_t host_tick = host.snapshot()->tick;
        const uint64_t ticks = host_tick + joiner.snapshot()->tick;
        if (ticks != last_ticks) {
            last_ticks = ticks;
            last_progress = Clock::now();
        }
        ASSERT_LT(Clock::now() - last_progress, STALL) << "the match stalled at host tick " << host_tick;
        const int second = static_cast<int>(host_tick / TICKS_PER_SCRIPT_SECOND);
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
        if (!dropped && host_tick >= DROP_AT_TICK) {
            server.drop(1);  // the joiner's link
            dropped = true;
        }
        std::this_thread::sleep_for(5ms);
    }

    // Both reached far into the match; every hash both have is equal.
    const auto compared = testing::common_hashes(host, joiner);
    for (const auto& [tick, h, other] : compared) EXPECT_EQ(h, other) << "tick " << tick;
    EXPECT_GT(compared.size(), 40u);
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

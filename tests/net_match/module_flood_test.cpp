// A command-port module that floods a network match with huge orders: the match goes on for
// both players and both worlds stay equal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "connector/command_line.h"
#include "connector/port_exchange.h"
#include "core/log.h"
#include "fixture_server.h"
#include "geo/sphere.h"
#include "lockstep_client.h"
#include "net_match/payloads.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;
using testing::Client;

constexpr auto FLOOD_TIME = 15s;
constexpr uint32_t FLOOD_IDS = 5000;

// The module's line: its own units hidden among 5,000 ids of six digits, then two moves. One
// such move names about 35 KB of ids; two of them make a relayed line longer than any client
// reads.
std::string flood_line(const std::vector<uint32_t>& own, const DVec3& here, int step) {
    std::vector<uint32_t> ids(own);
    for (uint32_t i = static_cast<uint32_t>(own.size()); i < FLOOD_IDS; ++i) ids.push_back(100000 + i);
    const double lon = longitude_deg_of(here) + ((step % 4) - 1.5) * 0.002;
    const double lat = latitude_deg_of(here) + ((step % 3) - 1.0) * 0.002;
    return fmt::format(R"({{"commands":[{{"op":"select","ids":[{}]}},{{"op":"move","lon":{},"lat":{}}},)"
                       R"({{"op":"move","lon":{},"lat":{}}}]}})",
                       fmt::join(ids, ","), lon, lat, lon + 0.001, lat);
}

// The port's translation and the executor's match branch, as the frame runs them.
void module_orders(Client& c, connector::PortSlot& slot, int step) {
    const auto snap = c.snapshot();
    const auto own = c.own_units();
    if (own.empty()) return;
    connector::PortGame game;
    game.snapshot = snap.get();
    game.match_side = c.session.match->own_side;
    game.match_flag = true;
    const auto commands = connector::parse_commands(flood_line(own, snap->normal[own[0]], step));
    for (const auto& record : connector::translate_port_commands(slot, commands, game, 0)) c.order(record.command);
}

TEST(NetLockstep, AModulesFloodOfHugeOrdersKeepsTheMatchAndBothWorldsEqual) {
    testing::FixtureServer server({.relay = true, .send_ack = true, .seed = 4242});
    log::Capture cap;
    Client host, joiner;
    testing::start_match(server, host, joiner);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    connector::PortSlot slots[2];
    const auto begin = Clock::now();
    auto next_order = begin;
    int step = 0;
    while (Clock::now() - begin < FLOOD_TIME) {
        host.frame();
        joiner.frame();
        if (host.session.match->clock_started && Clock::now() >= next_order) {
            next_order += 100ms;  // ten times a second
            module_orders(host, slots[0], step);
            module_orders(joiner, slots[1], step);
            ++step;
        }
        std::this_thread::sleep_for(5ms);
    }

    // The server got every order, each naming the side's own units only.
    size_t moves[2] = {0, 0};
    for (size_t client = 0; client < 2; ++client) {
        const uint8_t side = client == 0 ? 0 : 1;
        for (const auto& line : server.lines(client)) {
            if (!line.starts_with("B ")) continue;
            EXPECT_LT(line.size(), 65536u);
            const auto decoded = decode_bucket(line.substr(line.find(' ', 2) + 1), side);
            for (const auto& c : decoded.commands)
                if (const auto* mo = std::get_if<cmd::MatchOrder>(&c)) {
                    ++moves[client];
                    EXPECT_LE(mo->ids.size(), testing::UNITS_PER_SIDE);
                    for (const uint32_t id : mo->ids) EXPECT_LT(id, 2 * testing::UNITS_PER_SIDE);
                }
        }
    }
    EXPECT_GE(moves[0], static_cast<size_t>(step));
    EXPECT_GE(moves[1], static_cast<size_t>(step));

    // Neither link was lost, no result was declared, both worlds went on and stayed equal.
    EXPECT_FALSE(cap.contains("разрыв связи"));
    EXPECT_FALSE(cap.contains("строка длиннее лимита"));
    const uint64_t host_tick = host.snapshot()->tick, join_tick = joiner.snapshot()->tick;
    EXPECT_GT(host_tick, 250u);
    EXPECT_GT(join_tick, 250u);
    const auto compared = testing::common_hashes(host, joiner);
    size_t equal = 0;
    for (const auto& [tick, h, other] : compared) {
        EXPECT_EQ(h, other) << "tick " << tick;
        equal += h == other;
    }
    EXPECT_GT(compared.size(), 7u);
    for (Client* c : {&host, &joiner}) EXPECT_TRUE(c->printed.empty()) << c->printed.front();
    std::fprintf(stderr, "flood: %d module lines per side, moves relayed %zu and %zu, ticks %llu and %llu, "
                 "%zu of %zu common hashes equal\n", step, moves[0], moves[1],
                 static_cast<unsigned long long>(host_tick), static_cast<unsigned long long>(join_tick), equal,
                 compared.size());
    for (Client* c : {&host, &joiner}) {
        c->sim->stop();
        c->session = NetSession{};
    }
}

}  // namespace
}  // namespace vesk::net_match

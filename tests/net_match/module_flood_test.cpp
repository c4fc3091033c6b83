// A command-port module that floods a network match with huge orders: the match goes on for
// both players and both worlds stay equal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "connector/command_line.h"
#include "connector/port_exchange.h"
#include "core/log.h"
#include "fixture_server.h"
#include "lockstep_client.h"
#include "net_match/payloads.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;
using testing::Client;

constexpr uint64_t FLOOD_TICKS = 450;  // 15 s of the match
constexpr uint64_t TICKS_PER_ORDER = 3;  // ten module lines a second of the match
constexpr uint32_t FLOOD_IDS = 5000;

// One side's module. Its selection: the side's own units hidden among 5,000 ids of six
// digits, so that one move names about 35 KB of ids and two of them make a relayed line longer
// than any client reads. Each of its lines selects them and gives two moves.
struct FloodModule {
    connector::PortSlot slot;
    std::optional<Command> select;

    void order(Client& c, int step) {
        const auto snap = c.snapshot();
        const auto own = c.own_units();
        if (own.empty()) return;
        if (!select) {
            std::vector<uint32_t> ids(own);
            for (uint32_t i = static_cast<uint32_t>(own.size()); i < FLOOD_IDS; ++i) ids.push_back(100000 + i);
            const auto parsed = connector::parse_commands(fmt::format(R"({{"commands":[{{"op":"select","ids":[{}]}}]}})",
                                                                      fmt::join(ids, ",")));
            ASSERT_EQ(parsed.size(), 1u);
            select = parsed[0];
        }
        const DVec3 here = snap->normal[own[0]];
        const double step_m = ((step % 4) - 1.5) * 80.0 / R;
        connector::PortGame game;
        game.snapshot = snap.get();
        game.match_side = c.session.match->own_side;
        game.match_flag = true;
        const std::vector<Command> line{*select, cmd::Move{normalize(here + DVec3{step_m, 0.0, 0.0})},
                                        cmd::Move{normalize(here + DVec3{0.0, step_m, 0.0})}};
        // The port's translation and the executor's match branch, as the frame runs them.
        for (const auto& record : connector::translate_port_commands(slot, line, game, 0)) c.order(record.command);
    }
};

TEST(NetLockstep, AModulesFloodOfHugeOrdersKeepsTheMatchAndBothWorldsEqual) {
    testing::FixtureServer server({.relay = true, .send_ack = true, .seed = 4242});
    log::Capture cap;
    Client host, joiner;
    testing::start_match(server, host, joiner);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    FloodModule modules[2];
    uint64_t next_order = 0;
    int step = 0;
    // A bound only: a starved machine plays the 15 s of the match slower.
    const auto give_up = Clock::now() + 180s;
    while ((host.snapshot()->tick < FLOOD_TICKS || joiner.snapshot()->tick < FLOOD_TICKS) && Clock::now() < give_up) {
        host.frame();
        joiner.frame();
        if (host.session.match->clock_started && host.snapshot()->tick >= next_order) {
            next_order = host.snapshot()->tick + TICKS_PER_ORDER;
            modules[0].order(host, step);
            modules[1].order(joiner, step);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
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
    EXPECT_GE(host_tick, FLOOD_TICKS);
    EXPECT_GE(join_tick, FLOOD_TICKS);
    EXPECT_GE(step, 100);
    const auto compared = testing::common_hashes(host, joiner);
    size_t equal = 0;
    for (const auto& [tick, h, other] : compared) {
        EXPECT_EQ(h, other) << "tick " << tick;
        equal += h == other;
    }
    EXPECT_GE(compared.size(), 14u);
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

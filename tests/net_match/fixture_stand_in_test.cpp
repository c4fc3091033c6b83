#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixture_server.h"
#include "net_match/connection.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

// Lines the connection has received within the time, gathered.
std::vector<ServerLine> gather(MatchConnection& c, std::chrono::milliseconds within) {
    std::vector<ServerLine> all;
    const auto until = std::chrono::steady_clock::now() + within;
    // Runs for the full time even if lines come early, so that the absence of a line means
    // something.
    while (std::chrono::steady_clock::now() < until) {
        for (auto& l : c.drain()) all.push_back(std::move(l));
        std::this_thread::sleep_for(5ms);
    }
    return all;
}

// The whole-game network runs rely on it: the peer that ends first must not stall the other.
TEST(FixtureServer, AGonePeerIsAnsweredForWithEmptyBuckets) {
    testing::FixtureServer server({.relay = true, .send_ack = true, .seed = 7, .stand_in_for_gone = true});
    auto host = connect_match_server(server.address(), "host");
    auto joiner = connect_match_server(server.address(), "joiner");
    ASSERT_TRUE(host && joiner);
    ASSERT_TRUE((*host)->send_line("HOST"));
    ASSERT_TRUE(server.wait_for([&] { return server.clients() == 2 && !server.lines(0).empty(); }));
    ASSERT_TRUE((*joiner)->send_line("JOIN 1"));
    ASSERT_TRUE((*host)->send_line("READY"));
    ASSERT_TRUE((*joiner)->send_line("READY"));
    ASSERT_TRUE((*host)->send_line("B 4 [\"h\"]"));
    ASSERT_TRUE(server.wait_for([&] { return server.lines(0).size() >= 3; }));
    (void)gather(**joiner, 200ms);
    host->reset();
    ASSERT_TRUE(server.wait_for([&] { return server.lines(0).size() >= 3; }));
    std::this_thread::sleep_for(200ms);

    ASSERT_TRUE((*joiner)->send_line("B 4 []"));
    ASSERT_TRUE((*joiner)->send_line("B 5 []"));
    std::vector<std::tuple<uint64_t, uint8_t, std::string>> relayed;
    for (auto& l : gather(**joiner, 500ms)) {
        EXPECT_FALSE(std::holds_alternative<line::PeerDown>(l)) << "no PEERDOWN for a gone peer";
        if (const auto* c = std::get_if<line::C>(&l)) relayed.emplace_back(c->bucket, c->side, c->payload);
    }
    const std::vector<std::tuple<uint64_t, uint8_t, std::string>> want = {
        {4, 1, "[]"},  // bucket 4 of the gone host was relayed before it left: not again
        {5, 1, "[]"}, {5, 0, "[]"},
    };
    EXPECT_EQ(relayed, want);
}

}  // namespace
}  // namespace vesk::net_match

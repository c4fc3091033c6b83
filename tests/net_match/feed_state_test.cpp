#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "net_match/feed_state.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

const Clock::time_point FEED_STATE_T0 = Clock::time_point{} + 1000s;

TEST(FeedPass, NothingIsSentBeforeTheClockStartsAndEarlyPayloadsGoToBucketZero) {
    FeedState s;
    SenderMemory m;
    s.queue = {"a", "b"};
    EXPECT_TRUE(feed_pass(s, m, FEED_STATE_T0 + 10s, 7, 0).b_lines.empty());
    s.start = FEED_STATE_T0;
    EXPECT_TRUE(feed_pass(s, m, FEED_STATE_T0 + 99ms, 7, 0).b_lines.empty());
    const auto out = feed_pass(s, m, FEED_STATE_T0 + 100ms, 7, 0);
    ASSERT_EQ(out.b_lines.size(), 1u);
    EXPECT_EQ(out.b_lines[0], "B 0 [a,b]");
    ASSERT_TRUE(out.datagram);
    EXPECT_EQ(*out.datagram, "U 7 0 0 0 [a,b]");
}

TEST(FeedPass, AOneSecondStallSendsTenBucketsTheFirstWithTheQueue) {
    FeedState s;
    SenderMemory m;
    s.start = FEED_STATE_T0;
    s.queue = {R"({"op":"move"})"};
    const auto out = feed_pass(s, m, FEED_STATE_T0 + 1000ms, 1, 1);
    ASSERT_EQ(out.b_lines.size(), 10u);
    EXPECT_EQ(out.b_lines[0], R"(B 0 [{"op":"move"}])");
    for (size_t i = 1; i < 10; ++i) EXPECT_EQ(out.b_lines[i], "B " + std::to_string(i) + " []");
    EXPECT_EQ(s.next_send, 10u);
    EXPECT_TRUE(s.queue.empty());
}

TEST(FeedPass, PausedFeedSendsNothing) {
    FeedState s;
    SenderMemory m;
    s.start = FEED_STATE_T0;
    s.paused = true;
    EXPECT_TRUE(feed_pass(s, m, FEED_STATE_T0 + 5s, 1, 1).b_lines.empty());
}

TEST(PruneUnacked, AnAckDropsOlderBucketsAndAtMostFifteenAreKept) {
    FeedState s;
    for (uint64_t b = 0; b < 8; ++b) s.unacked[b] = "[]";
    s.acked = 5;
    prune_unacked(s);
    EXPECT_EQ(s.unacked.begin()->first, 5u);
    EXPECT_EQ(s.unacked.size(), 3u);

    FeedState t;
    for (uint64_t b = 0; b < 20; ++b) t.unacked[b] = "[]";
    prune_unacked(t);
    EXPECT_EQ(t.unacked.size(), 15u);
    EXPECT_EQ(t.unacked.begin()->first, 5u);
}

TEST(UdpBodies, StopAtAThousandBytesEndingWithTheSeparator) {
    std::map<uint64_t, std::string> kept{
        {4, std::string(600, 'a')}, {5, std::string(300, 'b')}, {6, std::string(200, 'c')}};
    const std::string field = udp_bodies(kept);
    EXPECT_EQ(field, std::string(600, 'a') + "|" + std::string(300, 'b') + "|");
    EXPECT_EQ(udp_line(9, 1, 3, kept), "U 9 1 3 4 " + field);
    EXPECT_EQ(udp_bodies({{0, std::string(1001, 'x')}}), "");
}

TEST(FeedPass, UdpIsGivenUpOnceWithoutAnyAckPastTwoHundredBuckets) {
    log::Capture cap;
    FeedState s;
    SenderMemory m;
    s.start = FEED_STATE_T0;
    const auto early = feed_pass(s, m, FEED_STATE_T0 + 20s, 1, 0);  // closes buckets 0..199
    EXPECT_FALSE(early.gave_up_udp);
    EXPECT_TRUE(early.datagram);
    const auto out = feed_pass(s, m, FEED_STATE_T0 + 20100ms, 1, 0);
    EXPECT_TRUE(out.gave_up_udp);
    EXPECT_FALSE(out.datagram);
    EXPECT_FALSE(feed_pass(s, m, FEED_STATE_T0 + 30s, 1, 0).gave_up_udp);
    size_t warnings = 0;
    for (const auto& l : cap.lines()) warnings += l.find("UDP-лента не подтверждается сервером — только TCP") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

TEST(ResumeFromBucket, TheNextLineIsThatBucketAbout100msLater) {
    FeedState s;
    SenderMemory m;
    s.start = FEED_STATE_T0;
    s.paused = true;
    s.queue = {"old"};
    s.unacked[3] = "[old]";
    resume_from_bucket(s, 12, FEED_STATE_T0 + 5s);
    EXPECT_TRUE(feed_pass(s, m, FEED_STATE_T0 + 5s + 99ms, 1, 0).b_lines.empty());
    const auto out = feed_pass(s, m, FEED_STATE_T0 + 5s + 100ms, 1, 0);
    ASSERT_EQ(out.b_lines.size(), 1u);
    EXPECT_EQ(out.b_lines[0], "B 12 []");
    EXPECT_EQ(*out.datagram, "U 1 0 0 12 []");
}

}  // namespace
}  // namespace vesk::net_match

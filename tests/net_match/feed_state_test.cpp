/*
 * Drives the sending side of the match feed with made-up times and checks the exact text it
 * produces. Every pass gets the time as an argument, closes the 100 ms buckets that have ended and
 * returns TCP "B" lines plus, while UDP is in use, a datagram. FeedState and SenderMemory carry
 * over from pass to pass, so the passes within a test must run in order of time. Pruning, the
 * datagram's size limit and resuming at a given bucket are checked the same way, without a socket.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/log.h"
#include "net_match/feed_state.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

// Times below are offsets from this fixed point, so no result depends on the machine's clock.
const Clock::time_point FEED_STATE_T0 = Clock::time_point{} + 1000s;

TEST(FeedPass, NothingIsSentBeforeTheClockStartsAndEarlyPayloadsGoToBucketZero) {
    FeedState s;
    SenderMemory m;
    s.queue = {"a", "b"};
    // Without a start time no bucket can close, however late the pass is; the queue has to survive
    // this call, because its payloads are expected in bucket 0 below.
    EXPECT_TRUE(feed_pass(s, m, FEED_STATE_T0 + 10s, 7, 0).b_lines.empty());
    s.start = FEED_STATE_T0;
    // Bucket 0 covers the first 100 ms after the start and closes only when they are over: 99 ms
    // gives nothing, 100 ms gives one line.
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
    // The whole queue went into bucket 0, so buckets 1 to 9 go out empty; the feed sends a line
    // for a bucket even when it has nothing to carry.
    for (size_t i = 1; i < 10; ++i) EXPECT_EQ(out.b_lines[i], "B " + std::to_string(i) + " []");
    EXPECT_EQ(s.next_send, 10u);
    EXPECT_TRUE(s.queue.empty());
}

// Every client ends its link at a server line of 65,536 bytes without a line feed, and the
// server relays a body as "C {bucket} {side} {body}": no body may make that line longer than
// 65,535 bytes, whatever the bucket number. A closing bucket takes payloads while they fit, the
// rest go into the next buckets in their order, and a payload no bucket can hold is dropped
// with a warning naming its size.
TEST(FeedPass, BucketBodiesStayWithinTheRelayedLineLimit) {
    // 2 bytes for "C ", 20 for the largest 64-bit number, 1 space, 1 side digit and 1 space make
    // 25, which leaves 65,510 bytes for a body with its brackets.
    constexpr size_t LONGEST_RELAYED_PREFIX = 25;  // "C 18446744073709551615 1 "
    constexpr size_t BODY_ROOM = 65535 - LONGEST_RELAYED_PREFIX;
    const auto payload = [](char c, size_t n) { return std::string(n, c); };
    struct Case {
        const char* name;
        std::vector<std::string> queued;
        std::vector<size_t> payloads_per_bucket;  // of the buckets closed, from bucket 0
        std::vector<size_t> dropped_sizes;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.emplace_back(3000, static_cast<char>('a' + i % 26));
    // Two payloads of 35,000 need 70,003 bytes with comma and brackets, so they take a bucket
    // each. One of 65,508 fills a body exactly (65,510) and pushes the next payload on; one of
    // 65,509 can fit nowhere, so it is dropped and the next still goes into bucket 0. A trailing 0
    // expects an empty bucket once the queue has run out.
    const Case cases[] = {
        {"two flood moves", {payload('m', 35000), payload('n', 35000)}, {1, 1, 0}, {}},
        // 21 payloads, 20 commas and the brackets: 63,022 bytes; 22 would need 66,023.
        {"forty of 3 KB", many, {21, 19, 0}, {}},
        {"one too long between two", {payload('a', 10), payload('z', 70000), payload('b', 10)}, {2, 0}, {70000}},
        {"the longest that fits alone", {payload('a', BODY_ROOM - 2), payload('b', 1)}, {1, 1, 0}, {}},
        {"one byte more", {payload('a', BODY_ROOM - 1), payload('b', 1)}, {1, 0}, {BODY_ROOM - 1}},
    };
    for (const auto& c : cases) {
        log::Capture cap;
        FeedState s;
        SenderMemory m;
        s.start = FEED_STATE_T0;
        s.queue = c.queued;
        // One pass closes as many buckets as the case lists: {1, 1, 0} is passed at 300 ms and
        // must give three lines.
        const auto closed = std::chrono::milliseconds(100) * c.payloads_per_bucket.size();
        const auto lines = feed_pass(s, m, FEED_STATE_T0 + closed, 1, 1).b_lines;
        ASSERT_EQ(lines.size(), c.payloads_per_bucket.size()) << c.name;
        std::vector<std::string> sent;
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_TRUE(lines[i].starts_with(fmt::format("B {} ", i))) << c.name;
            // Searching from index 2 skips the space after "B" and finds the one after the number,
            // whatever its length: in "B 12 []" that is index 4, and the body starts at 5.
            const std::string body = lines[i].substr(lines[i].find(' ', 2) + 1);
            EXPECT_LE(body.size(), BODY_ROOM) << c.name << " bucket " << i;
            // Stops here on a shorter body, since the unsigned size() - 2 below would wrap around.
            ASSERT_GE(body.size(), 2u);
            const std::string inside = body.substr(1, body.size() - 2);
            size_t count = 0;
            // Splits at commas, which works because no payload here contains one. The last piece
            // has no comma after it, so its end is clamped to the size and the next start lies
            // past the end: "a,b" gives starts 0, 2 and 4, hence two pieces. An empty body counts
            // as 0.
            for (size_t from = 0; !inside.empty() && from <= inside.size(); ++count) {
                const size_t comma = std::min(inside.find(',', from), inside.size());
                sent.push_back(inside.substr(from, comma - from));
                from = comma + 1;
            }
            EXPECT_EQ(count, c.payloads_per_bucket[i]) << c.name << " bucket " << i;
        }
        std::vector<std::string> kept;
        for (const auto& p : c.queued)
            if (std::find(c.dropped_sizes.begin(), c.dropped_sizes.end(), p.size()) == c.dropped_sizes.end()) kept.push_back(p);
        // Comparing the joined buckets with the queue minus the dropped payloads catches loss,
        // duplication and reordering across bucket borders.
        EXPECT_EQ(sent, kept) << c.name;
        for (const size_t size : c.dropped_sizes)
            EXPECT_TRUE(cap.contains(fmt::format("СЕТЕВОЙ МАТЧ: приказ в {} байт не помещается в бакет", size))) << c.name;
        // One log line per dropped payload and no others, so merely moving a payload to a later
        // bucket must stay silent.
        EXPECT_EQ(cap.lines().size(), c.dropped_sizes.size()) << c.name;
    }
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
    // The acknowledged number is the first bucket still wanted, not the last one received: 5 drops
    // buckets 0 to 4 and keeps 5, 6 and 7.
    s.acked = 5;
    prune_unacked(s);
    EXPECT_EQ(s.unacked.begin()->first, 5u);
    EXPECT_EQ(s.unacked.size(), 3u);

    FeedState t;
    for (uint64_t b = 0; b < 20; ++b) t.unacked[b] = "[]";
    // With no acknowledgement the cap decides, and the oldest go first: of buckets 0 to 19, 5 to
    // 19 remain.
    prune_unacked(t);
    EXPECT_EQ(t.unacked.size(), 15u);
    EXPECT_EQ(t.unacked.begin()->first, 5u);
}

TEST(UdpBodies, StopAtAThousandBytesEndingWithTheSeparator) {
    std::map<uint64_t, std::string> kept{
        {4, std::string(600, 'a')}, {5, std::string(300, 'b')}, {6, std::string(200, 'c')}};
    const std::string field = udp_bodies(kept);
    // 600 + 1 + 300 + 1 is 902 bytes; the 200 of bucket 6 would pass 1,000, so the field stops
    // after the separator. Bodies are taken whole, from the lowest bucket up.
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
    // At 20 s exactly 200 buckets have closed and UDP is still in use; this pass closes one more,
    // still without an acknowledgement, and that tips it.
    const auto out = feed_pass(s, m, FEED_STATE_T0 + 20100ms, 1, 0);
    EXPECT_TRUE(out.gave_up_udp);
    EXPECT_FALSE(out.datagram);
    // The flag reports the moment of giving up, not a lasting state, so a later pass must not
    // raise it or log the warning again.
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
    // By the old start time 50 buckets would be due by now; resuming has to move the schedule so
    // that bucket 12 ends 100 ms after the resume, and also has to lift the pause.
    EXPECT_TRUE(feed_pass(s, m, FEED_STATE_T0 + 5s + 99ms, 1, 0).b_lines.empty());
    const auto out = feed_pass(s, m, FEED_STATE_T0 + 5s + 100ms, 1, 0);
    ASSERT_EQ(out.b_lines.size(), 1u);
    EXPECT_EQ(out.b_lines[0], "B 12 []");
    // Neither the queued "old" nor unacknowledged bucket 3 may reappear: the datagram starts at
    // bucket 12 with an empty body.
    EXPECT_EQ(*out.datagram, "U 1 0 0 12 []");
}

}  // namespace
}  // namespace vesk::net_match

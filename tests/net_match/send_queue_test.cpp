#include <gtest/gtest.h>

#include <string>

#include "net_match/send_queue.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

TEST(SendQueue, ALineGoesInWholeOrNotAndTheQueueIsFullUntilALineFitsAgain) {
    const auto t0 = Clock::now();
    SendQueue q(10);
    EXPECT_TRUE(q.push("abcd", t0));
    EXPECT_TRUE(q.push("efg", t0));
    EXPECT_EQ(q.size(), 9u);
    EXPECT_FALSE(q.push("h", t0 + 1s));  // 11 bytes with its line feed: nothing of it goes in
    EXPECT_FALSE(q.push("ij", t0 + 2s));
    EXPECT_EQ(q.size(), 9u);
    EXPECT_EQ(q.full_since(), t0 + 1s);  // from the first refusal

    EXPECT_EQ(q.front(3), "abc");
    q.pop(5);
    EXPECT_EQ(q.full_since(), t0 + 1s);  // room alone does not end it: a line must fit
    EXPECT_TRUE(q.push("h", t0 + 3s));
    EXPECT_FALSE(q.full_since());
    EXPECT_EQ(q.front(100), "efg\nh\n");

    EXPECT_FALSE(q.push(std::string(10, 'x'), t0 + 4s));  // longer than the whole queue
    q.pop(6);
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.full_since());  // an emptied queue is not full
}

TEST(SendQueue, HoldsAMebibytePerLink) {
    const auto t0 = Clock::now();
    SendQueue q;
    const std::string line(1023, 'x');
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(q.push(line, t0)) << i;
    EXPECT_EQ(q.size(), size_t{1} << 20);
    EXPECT_FALSE(q.push("", t0));
}

}  // namespace
}  // namespace vesk::net_match

#include "app/gates/hop_net_frame.h"

#include <gtest/gtest.h>

namespace vesk::app {
namespace {

TEST(MatchLiveShots, FirstFromTick30ThenEvery600Ticks) {
    struct Case {
        std::optional<uint64_t> last;
        uint64_t tick;
        bool due;
    };
    const Case cases[] = {
        {std::nullopt, 0, false}, {std::nullopt, 29, false}, {std::nullopt, 30, true}, {std::nullopt, 31, true},
        {30, 31, false},          {30, 629, false},          {30, 630, true},          {33, 632, false},
        {33, 633, true},          {633, 5000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_live_shot_due(c.last, c.tick), c.due) << (c.last ? *c.last : 0) << " → " << c.tick;
}

TEST(MatchLiveShots, NamesCarryTheTickInSixDigits) {
    EXPECT_EQ(match_live_shot_name(30), "t000030.png");
    EXPECT_EQ(match_live_shot_name(630), "t000630.png");
    EXPECT_EQ(match_live_shot_name(1234567), "t1234567.png");
}

}  // namespace
}  // namespace vesk::app

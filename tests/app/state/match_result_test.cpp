/*
 * Drives match_result_step with unit counts and ticks and checks the single result line it returns
 * once a match is decided. A match ends when a side that once had units has none left, or, with
 * the last argument true, when the tick passes the limit from VESK_MATCH_LIMIT. MatchEnd carries
 * the memory between calls, so each independent scenario starts with a new one.
 */
#include <gtest/gtest.h>

#include "app/state/match_result.h"
#include "core/env.h"

#include <fmt/format.h>

namespace vesk::app {
namespace {

TEST(MatchResult, TheLastUnitOfOneSideEndsTheGameOnce) {
    MatchEnd m;
    EXPECT_FALSE(match_result_step(m, 10, 3, 4000, false));
    EXPECT_EQ(match_result_step(m, 9, 0, 5000, false), "MATCH_RESULT winner=faction0 alive=9 enemy_alive=0 tick=5000");
    EXPECT_FALSE(match_result_step(m, 9, 0, 5001, false));
    EXPECT_EQ(m.end_tick, 5000u);

    MatchEnd other;
    EXPECT_FALSE(match_result_step(other, 2, 2, 10, false));
    // After a wipe-out the counts are told from the winner's side: sides 0 and 4 print as alive=4
    // enemy_alive=0.
    EXPECT_EQ(match_result_step(other, 0, 4, 11, false), "MATCH_RESULT winner=faction1 alive=4 enemy_alive=0 tick=11");
}

TEST(MatchResult, ASideThatNeverHadUnitsNeverLoses) {
    env::Override no_limit("VESK_MATCH_LIMIT", std::nullopt);
    MatchEnd m;
    for (uint64_t t = 0; t < 100000; t += 1000) EXPECT_FALSE(match_result_step(m, 5, 0, t, false));
    MatchEnd both_gone;
    EXPECT_FALSE(match_result_step(both_gone, 1, 1, 1, false));
    // Both sides reach zero in the same tick, so neither wins and the match runs on until the
    // limit.
    EXPECT_FALSE(match_result_step(both_gone, 0, 0, 2, false));
    EXPECT_EQ(match_result_step(both_gone, 0, 0, 36001, true),
              "MATCH_RESULT winner=faction2 alive=0 enemy_alive=0 tick=36001 reason=timeout");
}

TEST(MatchResult, MatchModeEndsAfterTheLimit) {
    struct Case {
        std::optional<std::string> limit;
        uint64_t quiet_tick, end_tick;
    };
    // The limit itself is still quiet and the next tick ends the match: "+600" gives 600 and 601.
    // "-600" and "6x" fall back to 36000.
    for (const Case& c : {Case{std::nullopt, 36000, 36001}, Case{"+600", 600, 601}, Case{"-600", 36000, 36001},
                         Case{"6x", 36000, 36001}, Case{"", 36000, 36001}}) {
        env::Override limit("VESK_MATCH_LIMIT", c.limit);
        MatchEnd m;
        EXPECT_FALSE(match_result_step(m, 12, 12, c.quiet_tick, true));
        EXPECT_EQ(match_result_step(m, 12, 12, c.end_tick, true),
                  fmt::format("MATCH_RESULT winner=faction2 alive=12 enemy_alive=12 tick={} reason=timeout", c.end_tick));
    }
    env::Override unset("VESK_MATCH_LIMIT", std::nullopt);
    MatchEnd m;
    // On a timeout the larger count wins, but the counts stay in side order: 3 and 7 print as
    // alive=3 although faction1 won.
    EXPECT_EQ(match_result_step(m, 3, 7, 40000, true),
              "MATCH_RESULT winner=faction1 alive=3 enemy_alive=7 tick=40000 reason=timeout");
    MatchEnd off;
    EXPECT_FALSE(match_result_step(off, 3, 7, 40000, false));
}

}  // namespace
}  // namespace vesk::app

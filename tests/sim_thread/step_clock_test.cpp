/*
 * Checks how elapsed real seconds become a target tick, for a free-running world and for one in
 * lockstep. A tick lasts 0.033333335 s, slightly over a thirtieth of a second, so one whole second
 * lands just short of 30 ticks.
 */
#include <gtest/gtest.h>

#include "sim_thread/step_clock.h"

namespace vesk::sim_thread {
namespace {

TEST(StepClock, FreeRunningTargetFollowsUnpausedSeconds) {
    struct Row {
        uint64_t start_tick;
        double elapsed_s;
        uint64_t want;
    };
    const Row rows[] = {
        {0, 0.0, 0},
        {0, 1.0, 29},      // 1 / 0.033333335 = 29.99999…
        {0, 1.0001, 30},
        {100, 2.0001, 160},
        {5, -3.0, 5},      // a clock that went backwards counts as no time
        {0, 1e30, UINT64_MAX},
    };
    for (const Row& r : rows)
        EXPECT_EQ(free_running_target(r.start_tick, r.elapsed_s, NO_TICK_LIMIT), r.want) << r.elapsed_s;
}

TEST(StepClock, FreeRunningWorldWithAFiniteLimitWaits) {
    EXPECT_EQ(free_running_target(40, 100.0, 1000), 0u);
    EXPECT_EQ(free_running_target(40, 100.0, 0), 0u);
}

TEST(StepClock, LockstepTargetRunsSixTicksBehindAndStopsAtTheLimit) {
    struct Row {
        double since_s;
        uint64_t limit;
        uint64_t want;
    };
    // After 1.0001 s 30 whole ticks have passed, and 30 - 6 = 24. The limit caps the result, so
    // 100 s gives 17.
    const Row rows[] = {
        {-5.0, NO_TICK_LIMIT, 0},  // a start in the future: waiting
        {0.1, NO_TICK_LIMIT, 0},    // k = 2 < 6
        {1.0001, NO_TICK_LIMIT, 24},
        {100.0, 17, 17},
        {100.0, 0, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(lockstep_target(r.since_s, r.limit), r.want) << r.since_s;
}

TEST(StepClock, LockstepIntervalShrinksWithLag) {
    EXPECT_EQ(lockstep_interval(0).count(), 33'333'335);
    EXPECT_EQ(lockstep_interval(3).count(), 33'333'335);
    // The interval drops to two thirds from a lag of 4 and to half from 16, in whole nanoseconds.
    EXPECT_EQ(lockstep_interval(4).count(), 22'222'223);
    EXPECT_EQ(lockstep_interval(15).count(), 22'222'223);
    EXPECT_EQ(lockstep_interval(16).count(), 16'666'668);
}

}  // namespace
}  // namespace vesk::sim_thread

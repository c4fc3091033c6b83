/*
 * Runs the watchdog in child processes, once directly and once through start_watchdog, whose
 * caller then sleeps for good, so the exit code 2 must come from the watchdog.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/watchdog.h"

TEST(WatchdogDeathTest, ZeroSecondsEndsTheProcessAtOnceWithCode2) {
    // This style runs the test binary afresh for the child, which suits code that starts threads.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(vesk::platform::watchdog(0), testing::ExitedWithCode(2),
                "WATCHDOG_EXIT: VESK_EXIT_AFTER=0 с истёк — самозавершение");
    EXPECT_EXIT(
        {
            vesk::platform::start_watchdog(0);
            for (;;) pause();
        },
        testing::ExitedWithCode(2), "WATCHDOG_EXIT: VESK_EXIT_AFTER=0");
}

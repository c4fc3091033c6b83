/*
 * Checks that a needed thread either runs its body or stops the program with its name.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/failing_start.h"
#include "core/thread_start.h"

namespace vesk {
namespace {

TEST(StartNeededThread, RunsTheBodyOrStopsTheProgramNamingTheThread) {
    std::atomic<bool> ran{false};
    std::thread t = start_needed_thread(start_thread, "проба", [&] { ran = true; });
    t.join();
    EXPECT_TRUE(ran);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // failing_from(1) makes the very first attempt throw, so the body does not run.
    EXPECT_DEATH(start_needed_thread(thread_faults::failing_from(1), "проба", [] {}).join(), "fatal: поток проба: ");
}

}  // namespace
}  // namespace vesk

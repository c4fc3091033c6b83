/*
 * Checks the median of a frame-time histogram, the report line made from it, and that the line is
 * printed when the process ends. The two death tests run in a child process, since they end it,
 * and match what it writes to stderr.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/env.h"
#include "core/run_report.h"
#include "core/stream_line.h"

using namespace vesk;

namespace {

// A histogram of 0.1 ms buckets holding the given frame times.
std::vector<uint32_t> histogram_of(std::initializer_list<double> frames_ms) {
    std::vector<uint32_t> h(run_report::BUCKETS, 0);
    // The small addend keeps a quotient such as 0.3 / 0.1 = 2.9999999999999996 from being cut to
    // the bucket below. The index is not clamped, so times must stay inside the histogram.
    for (double ms : frames_ms) h[static_cast<size_t>(ms / run_report::BUCKET_MS + 1e-9)] += 1;
    return h;
}

}  // namespace

TEST(RunReport, MedianOfTheFrameTimes) {
    const struct {
        std::initializer_list<double> frames_ms;
        double median_ms;
    } cases[] = {
        {{120.0}, 120.0},
        {{3.0, 1.0, 2.0}, 2.0},
        {{1.0, 2.0, 3.0, 4.0}, 2.0},  // the lower of the two middle frames
        {{250.0, 250.0, 900.0, 10.0, 260.0}, 250.0},
        {{4999.9, 4999.9, 1.0}, 4999.9},
    };
    for (const auto& c : cases) {
        const auto m = run_report::median_ms(histogram_of(c.frames_ms), run_report::BUCKET_MS);
        ASSERT_TRUE(m);
        EXPECT_NEAR(*m, c.median_ms, run_report::BUCKET_MS) << c.median_ms;
    }
    EXPECT_FALSE(run_report::median_ms(std::vector<uint32_t>(10, 0), run_report::BUCKET_MS));
}

TEST(RunReport, LineNamesFramesAndMedian) {
    // 187.25 is exact in binary, and a tie rounds to the even digit, giving 187.2.
    EXPECT_EQ(run_report::report_line(240, 187.25), "RUN_REPORT frames=240 median_frame_ms=187.2");
    EXPECT_EQ(run_report::report_line(0, std::nullopt), "RUN_REPORT frames=0 median_frame_ms=n/a");
}

TEST(RunReportDeathTest, ImmediateEndPrintsTheLineWhenAsked) {
    EXPECT_EXIT(
        {
            env::Override on("VESK_RUN_REPORT", "1");
            run_report::start_if_asked();
            for (double ms : {100.0, 300.0, 200.0, 7000.0, 200.0}) run_report::record_frame(ms);
            end_process_now(3);
        },
        testing::ExitedWithCode(3), "RUN_REPORT frames=5 median_frame_ms=200\\.[01]");
}

TEST(RunReportDeathTest, ReturnFromMainPrintsItToo) {
    EXPECT_EXIT(
        {
            env::Override on("VESK_RUN_REPORT", "");
            run_report::start_if_asked();
            run_report::record_frame(16.0);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "RUN_REPORT frames=1 median_frame_ms=16\\.[01]");
}

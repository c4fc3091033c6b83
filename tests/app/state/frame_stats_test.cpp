/*
 * Checks the frame timing figures and the text lines made from them. frame_dt turns two clock
 * readings into a capped step, FpsWindow averages frame times, and merge_laps sums named timings
 * that frameprof_line later divides by the frame count, prints and clears.
 */
#include <gtest/gtest.h>

#include "app/state/frame_stats.h"

using namespace vesk;
using namespace vesk::app;
using namespace std::chrono_literals;

namespace {

TEST(FrameClock, DtIsCappedAndNeverNegative) {
    const Instant t0{};
    EXPECT_EQ(frame_dt(t0, t0), 0.0f);
    EXPECT_EQ(frame_dt(t0 + 1s, t0), 0.0f);  // a clock reading earlier
    EXPECT_FLOAT_EQ(frame_dt(t0, t0 + 16ms), 0.016f);
    EXPECT_FLOAT_EQ(frame_dt(t0, t0 + 5s), 0.1f);
}

TEST(FrameClock, FpsWindowAveragesAndRestartsAtThreeSeconds) {
    FpsWindow w;
    // A frame of zero length has no rate, so it reads 0 instead of dividing by zero.
    w.add(0.0f);
    EXPECT_EQ(w.fps_now, 0.0f);
    w = {};
    // The 5 s gap is capped to 0.1 s, which reads as 10 frames a second.
    w.add(frame_dt(Instant{}, Instant{} + 5s));
    EXPECT_FLOAT_EQ(w.fps_now, 10.0f);

    FpsWindow f;
    int frames = 0;
    // Stops one frame before the window fills: 187 frames make 2.992 s, and the one after the loop
    // brings it to 3.008.
    while (f.secs + 0.016f < 3.0f) {
        f.add(0.016f);
        ++frames;
        EXPECT_NEAR(f.fps_avg, 62.5f, 0.01f);
        EXPECT_EQ(f.frames, static_cast<uint32_t>(frames));
    }
    f.add(0.016f);  // reaches 3.0 s: the average stays, the window restarts
    EXPECT_NEAR(f.fps_avg, 62.5f, 0.01f);
    EXPECT_EQ(f.frames, 0u);
    EXPECT_EQ(f.secs, 0.0f);
}

TEST(FrameLaps, MergeKeepsFirstSeenOrderAndSumsByName) {
    std::vector<FrameLap> totals;
    merge_laps(totals, {{"units", 1.0f}, {"markers", 0.5f}});
    merge_laps(totals, {{"markers", 0.5f}, {"deposits", 0.25f}, {"units", 1.0f}});
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_STREQ(totals[0].name, "units");
    EXPECT_FLOAT_EQ(totals[0].ms, 2.0f);
    EXPECT_STREQ(totals[1].name, "markers");
    EXPECT_FLOAT_EQ(totals[1].ms, 1.0f);
    EXPECT_STREQ(totals[2].name, "deposits");
}

TEST(FrameLaps, FrameprofCountsSmallLapsInTheSumButDoesNotListThem) {
    // Two frames: "units" 1.5 ms and "tiny" 0.01 ms on average.
    std::vector<FrameLap> totals = {{"units", 3.0f}, {"tiny", 0.02f}};
    auto line = frameprof_line(totals, 2, 59.6f);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, "FRAMEPROF fps 60 сумма 1.51 мс: units 1.50\n");
    EXPECT_TRUE(totals.empty());
    // The first call emptied the totals, and with no laps there is no line.
    EXPECT_FALSE(frameprof_line(totals, 2, 60.0f).has_value());
}

TEST(FrameLines, FpslogAndFpsFormats) {
    // 1.25 is an exact tie in binary and prints with the even digit, as 1.2.
    SimFigures sim{29.96f, 3.04f, 7.66f, 1.25f, 0.5f, 0.04f};
    EXPECT_EQ(fpslog_line(600.4, 57.36f, sim),
              "FPSLOG 600м 57.4 | tps 30.0 шаг 3.0мс макс 7.7мс сним 1.2мс роли 0.5 ии 0.0\n");
    // The timings are sums over 2 frames, so 20 ms of drawing prints as 10.0.
    EXPECT_EQ(fps_line(60.2f, {2.0f, 4.0f, 20.0f, 8.0f}, 2, 1234.5, 3, 1),
              "FPS: 60 | снимок 1.0 захват 2.0 отрисовка 10.0 present 4.0 мс | alt 1234 | A 3 B 1");
}

}  // namespace

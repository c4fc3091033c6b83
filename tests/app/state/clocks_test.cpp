// The frame clock on a slow machine: half-second frames move everything by the capped 0.1 s,
// while the frame-rate figures (window, HUD, AUTOPLAY, PERFTEST) read the real 2 frames a second.

#include <gtest/gtest.h>

#include <string>

#include "app/state/clocks.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

TEST(FrameClock, SlowFramesReadTheirRealRateWhileDtStaysCapped) {
    FrameClocks c;
    Instant now{};
    c.frame_clock = now;
    for (int i = 0; i < 4; ++i) {
        now += 500ms;
        EXPECT_FLOAT_EQ(start_frame_clock(c, now), 0.1f);
        EXPECT_FLOAT_EQ(c.frame_secs, 0.5f);
        EXPECT_FLOAT_EQ(c.fps_window.fps_now, 2.0f);
        EXPECT_FLOAT_EQ(c.fps, 2.0f);
    }
    // A fast frame is counted as it is.
    now += 20ms;
    EXPECT_FLOAT_EQ(start_frame_clock(c, now), 0.02f);
    EXPECT_FLOAT_EQ(c.fps_window.fps_now, 50.0f);
}

TEST(FrameClock, AutoplayOnHalfSecondFramesReportsTwoFramesASecond) {
    FrameClocks c;
    Instant now{};
    c.frame_clock = now;
    app::AutoplayPointer pointer;
    std::optional<std::string> result;
    for (int frame = 1; frame <= 80 && !result; ++frame) {
        now += 500ms;
        start_frame_clock(c, now);
        result = app::autoplay_frame(c.autoplay_bench, pointer, 0.5f * float(frame), c.fps).result;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->substr(0, result->find(" (")), "AUTOPLAY_RESULT min=2 max=2 avg=2.0 frames=61");
}

}  // namespace
}  // namespace vesk

// The frame clock on a slow machine: half-second frames move everything by the capped 0.1 s,
// while the frame-rate figures (window, HUD, AUTOPLAY, PERFTEST) read the real 2 frames a second.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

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
        result = app::autoplay_frame(c.autoplay_bench, pointer, 0.5f * float(frame), c.fps_window).result;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->substr(0, result->find(" (")), "AUTOPLAY_RESULT min=2 max=2 avg=2.0 frames=61");
}

// The benchmark's lowest and highest rates are those of single frames, not of the three-second
// window's average: uneven frames and a lone stall show as they are.
TEST(FrameClock, AutoplayFiguresAreTheFramesOwnRates) {
    struct Case {
        const char* what;
        std::vector<std::chrono::milliseconds> pattern;  // repeated frame lengths
        std::optional<int> stall_at;                     // a frame index that takes half a second
        float min, max;
    };
    const Case cases[] = {
        {"alternating 50 and 150 ms", {50ms, 150ms}, std::nullopt, 1.0f / 0.15f, 20.0f},
        {"one stall among 16 ms frames", {16ms}, 600, 2.0f, 62.5f},
    };
    for (const Case& k : cases) {
        FrameClocks c;
        Instant now{};
        c.frame_clock = now;
        app::AutoplayPointer pointer;
        std::optional<std::string> result;
        std::chrono::nanoseconds elapsed{};
        for (int frame = 0; frame < 10'000 && !result; ++frame) {
            const std::chrono::nanoseconds length =
                frame == k.stall_at ? std::chrono::nanoseconds(500ms) : k.pattern[frame % k.pattern.size()];
            now += length;
            elapsed += length;
            start_frame_clock(c, now);
            result = app::autoplay_frame(c.autoplay_bench, pointer, std::chrono::duration<float>(elapsed).count(),
                                         c.fps_window)
                         .result;
        }
        ASSERT_TRUE(result.has_value()) << k.what;
        EXPECT_NEAR(c.autoplay_bench.min, k.min, 0.01f) << k.what;
        EXPECT_NEAR(c.autoplay_bench.max, k.max, 0.01f) << k.what;
    }
}

}  // namespace
}  // namespace vesk

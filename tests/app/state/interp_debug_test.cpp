// The VESK_INTERP_DBG statistics of the unit smoothing and their once-a-second line.

#include "app/state/unit_interpolation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "world/units.h"

namespace vesk::app {
namespace {

using std::chrono::duration_cast;
using std::chrono::nanoseconds;

Instant at(Instant t0, double s) { return t0 + duration_cast<nanoseconds>(std::chrono::duration<double>(s)); }

// A direction `m` metres east of (0, 0, 1) along the equator.
DVec3 east(double m) { return {std::sin(m / R), 0.0, std::cos(m / R)}; }

// One unit walks 0.15 m per snapshot; a dead unit and one that stands still do not count.
TEST(InterpDebug, OneLineASecondMeasuresRawAndSmoothedSteps) {
    const Instant t0{};
    UnitInterpolation in;
    in.debug = true;
    in.stats.window_start = t0;
    const std::vector<uint8_t> life{0, UNIT_DEAD, 0};
    const std::vector<DVec3> heads(3, DVec3(1.0, 0.0, 0.0));
    const std::vector<DVec3> first{east(0.0), east(50.0), east(100.0)};
    const std::vector<DVec3> second{east(0.15), east(50.5), east(100.0)};
    EXPECT_FALSE(in.frame_step(10, first, heads, life, t0));
    // A new snapshot a tick later: the walker's raw step is the jump.
    EXPECT_FALSE(in.frame_step(11, second, heads, life, at(t0, 1.0 / 30.0)));
    // Half an interval on: raw units stand still, the smoothed walker is halfway.
    EXPECT_FALSE(in.frame_step(11, second, heads, life, at(t0, 1.0 / 30.0 + 1.0 / 60.0)));
    // A second after the window opened: the smoothing overshoots by 20 % and the line is due.
    const auto line = in.frame_step(11, second, heads, life, at(t0, 1.0));
    ASSERT_TRUE(line);
    const std::string head =
        "INTERP_DBG интервал~33.3 мс, кадров/с~4 | МЕЖ СНИМКАМИ прыжок/кадр ДО avg 0.000/max 0.000 м → ПОСЛЕ avg "
        "0.090/max 0.105 м | скачок смены снимка ДО max 0.150 м | стоимость ";
    EXPECT_EQ(line->substr(0, head.size()), head) << *line;
    const std::string tail = " мкс/кадр (выборка 2)\n";
    ASSERT_GT(line->size(), tail.size());
    EXPECT_EQ(line->substr(line->size() - tail.size()), tail) << *line;
    // The window starts again empty.
    EXPECT_EQ(in.stats.frames, 0u);
    EXPECT_EQ(in.stats.samples, 0u);
    EXPECT_EQ(in.stats.jump_max, 0.0);
    EXPECT_FALSE(in.frame_step(11, second, heads, life, at(t0, 1.5)));
    EXPECT_TRUE(in.frame_step(11, second, heads, life, at(t0, 2.0)));
}

TEST(InterpDebug, NothingWithoutTheSwitchOrWithSmoothingOff) {
    const Instant t0{};
    const std::vector<uint8_t> life{0};
    const std::vector<DVec3> p{east(0.0)}, h{DVec3(1.0, 0.0, 0.0)};
    UnitInterpolation plain;
    plain.stats.window_start = t0;
    EXPECT_FALSE(plain.frame_step(1, p, h, life, at(t0, 2.0)));
    EXPECT_EQ(plain.stats.frames, 0u);
    EXPECT_TRUE(plain.ready);
    UnitInterpolation off;
    off.off = true;
    off.debug = true;
    off.stats.window_start = t0;
    EXPECT_FALSE(off.frame_step(1, p, h, life, at(t0, 2.0)));
    EXPECT_FALSE(off.ready);
}

TEST(InterpDebug, LineFormat) {
    EXPECT_EQ(interp_dbg_line(16.66f, 60, 0.0, 0.0, 0.0833, 0.1, 0.5, 3.26, 120),
              "INTERP_DBG интервал~16.7 мс, кадров/с~60 | МЕЖ СНИМКАМИ прыжок/кадр ДО avg 0.000/max 0.000 м → ПОСЛЕ avg "
              "0.083/max 0.100 м | скачок смены снимка ДО max 0.500 м | стоимость 3.3 мкс/кадр (выборка 120)\n");
}

}  // namespace
}  // namespace vesk::app

/*
 * Measures how far raw and smoothed units move per frame and turns the totals into one text line
 * per window. sample compares each frame with the positions it stored the frame before. report
 * formats the totals and zeroes them, but leaves the stored positions alone, so the first frame of
 * the next window still has something to compare with.
 */
#include "app/state/interp_debug.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "app/state/frame_stats.h"
#include "world/units.h"

namespace vesk::app {
namespace {

constexpr double MIN_STEP_M = 0.001;
constexpr double MAX_STEP_M = 1.5;
constexpr float WINDOW_S = 1.0f;

double metres(const DVec3& a, const DVec3& b) { return glm::length(a - b) * R; }

}  // namespace

void InterpDebug::sample(const Frame& f) {
    const uint64_t last = last_tick;
    last_tick = f.tick;
    // The shortest list bounds the loop. On the first call last_raw is empty, so n is 0 and the
    // call only stores positions.
    const size_t n = std::min({f.raw.size(), f.life.size(), last_raw.size(), last_smoothed.size(), f.prev.size(),
                               f.cur.size(), f.smoothed.size()});
    for (size_t i = 0; i < n; ++i) {
        if (f.life[i] == UNIT_DEAD) continue;
        const double s = metres(f.cur[i], f.prev[i]);
        if (s < MIN_STEP_M || s >= MAX_STEP_M) continue;
        const double r = metres(f.raw[i], last_raw[i]);
        // When the tick has changed, the raw step counts only towards jump_max; the continue keeps
        // it out of the averages and the sample count.
        if (f.tick != last) {
            jump_max = std::max(jump_max, r);
            continue;
        }
        const double m = metres(f.smoothed[i], last_smoothed[i]);
        raw_sum += r;
        smooth_sum += m;
        raw_max = std::max(raw_max, r);
        smooth_max = std::max(smooth_max, m);
        ++samples;
    }
    ++frames;
    last_raw = f.raw;
    last_smoothed = f.smoothed;
}

std::optional<std::string> InterpDebug::report(float interval_s, Instant now) {
    if (seconds_between(window_start, now) < WINDOW_S) return std::nullopt;
    // With no samples the divisor is 1, so the averages print as 0 instead of NaN.
    const double per = static_cast<double>(std::max<uint64_t>(samples, 1));
    // The cost is nanoseconds per frame turned into microseconds: 600,000 ns over 60 frames gives
    // 10.
    std::string line = interp_dbg_line(interval_s * 1000.0f, frames, raw_sum / per, raw_max, smooth_sum / per,
                                       smooth_max, jump_max,
                                       static_cast<double>(cost_ns) / std::max(frames, 1u) / 1000.0, samples);
    frames = 0;
    cost_ns = 0;
    raw_sum = raw_max = smooth_sum = smooth_max = jump_max = 0.0;
    samples = 0;
    window_start = now;
    return line;
}

std::string interp_dbg_line(float interval_ms, uint32_t frames, double raw_avg, double raw_max, double smooth_avg,
                            double smooth_max, double jump_max, double cost_us, uint64_t samples) {
    return fmt::format(
        "INTERP_DBG интервал~{:.1f} мс, кадров/с~{} | МЕЖ СНИМКАМИ прыжок/кадр ДО avg {:.3f}/max {:.3f} м → ПОСЛЕ avg "
        "{:.3f}/max {:.3f} м | скачок смены снимка ДО max {:.3f} м | стоимость {:.1f} мкс/кадр (выборка {})\n",
        interval_ms, frames, raw_avg, raw_max, smooth_avg, smooth_max, jump_max, cost_us, samples);
}

}  // namespace vesk::app

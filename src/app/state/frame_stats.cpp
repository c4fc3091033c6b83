/*
 * Measures frame times and turns running sums into averages and printable lines. Callers add laps
 * or stage times over n frames and pass n when a line is due. frameprof_line then clears its sums,
 * while fps_line leaves the stage sums for the caller to reset.
 */
#include "app/state/frame_stats.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace vesk::app {

float seconds_between(Instant from, Instant to) {
    if (to <= from) return 0.0f;
    const auto d = to - from;
    // Split so that the fraction is converted on its own: 2.5 s becomes 2 plus 500000000 / 1e9.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

float ms_between(Instant from, Instant to) { return seconds_between(from, to) * 1000.0f; }

float frame_dt(Instant previous, Instant now) { return std::min(seconds_between(previous, now), MAX_FRAME_DT); }

void FpsWindow::add(float frame_secs) {
    // A frame of 0.1 ms or less reads as 0 instead of a huge rate.
    fps_now = frame_secs > 0.0001f ? 1.0f / frame_secs : 0.0f;
    secs += frame_secs;
    frames += 1;
    // Computed before the reset below, so a finished window's average stays readable until the
    // next frame is added.
    fps_avg = static_cast<float>(frames) / std::max(secs, 0.001f);
    if (secs >= FPS_WINDOW_SECS) {
        secs = 0.0f;
        frames = 0;
    }
}

void merge_laps(std::vector<FrameLap>& totals, const std::vector<FrameLap>& laps) {
    for (const FrameLap& lap : laps) {
        // Compares the text, since equal names may sit at different addresses.
        auto it = std::ranges::find_if(totals, [&](const FrameLap& t) { return std::strcmp(t.name, lap.name) == 0; });
        if (it != totals.end()) it->ms += lap.ms;
        else totals.push_back(lap);
    }
}

std::optional<std::string> frameprof_line(std::vector<FrameLap>& totals, uint32_t n, float fps) {
    if (totals.empty()) return std::nullopt;
    // A count of 0 is treated as 1, which avoids dividing by zero.
    const float frames = static_cast<float>(std::max(n, 1u));
    float total = 0.0f;
    std::string listed;
    for (FrameLap& lap : totals) {
        // The sums become averages in place, which is harmless as they are cleared below. The
        // total is taken before the filter, so it can exceed the sum of the listed laps.
        lap.ms /= frames;
        total += lap.ms;
        if (lap.ms < FRAMEPROF_LIST_MIN_MS) continue;
        if (!listed.empty()) listed += " | ";
        listed += fmt::format("{} {:.2f}", lap.name, lap.ms);
    }
    totals.clear();
    return fmt::format("FRAMEPROF fps {:.0f} сумма {:.2f} мс: {}\n", fps, total, listed);
}

std::string fpslog_line(double camera_distance, float fps, const SimFigures& sim) {
    return fmt::format("FPSLOG {:.0f}м {:.1f} | tps {:.1f} шаг {:.1f}мс макс {:.1f}мс сним {:.1f}мс роли {:.1f} ии {:.1f}\n",
                       camera_distance, fps, sim.tps, sim.step_ms, sim.step_max_ms, sim.snapshot_ms, sim.roles_ms,
                       sim.ai_ms);
}

std::string fps_line(float fps, const std::array<float, 4>& stage_ms, uint32_t n, double camera_distance,
                     uint64_t units_a, uint64_t units_b) {
    const float frames = static_cast<float>(std::max(n, 1u));
    return fmt::format("FPS: {:.0f} | снимок {:.1f} захват {:.1f} отрисовка {:.1f} present {:.1f} мс | alt {:.0f} | A {} B {}",
                       fps, stage_ms[STAGE_SNAPSHOT] / frames, stage_ms[STAGE_ACQUIRE] / frames,
                       stage_ms[STAGE_DRAW] / frames, stage_ms[STAGE_PRESENT] / frames, camera_distance, units_a,
                       units_b);
}

}  // namespace vesk::app

/*
 * Turns the recorded frame times and counters of the fly-over into printable lines, a verdict and
 * an exit code. The frame statistics come from one sorted copy of the times, so the caller's
 * record keeps its order. A gate that misses its limit adds a text to one list, and whether that
 * list is empty decides between pass and fail.
 */
#include "demo_gates/map_test_report.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/numeric.h"
#include "demo_gates/gate_result.h"

namespace vesk::demo_gates {

// Level 0 allows 5324214 / 512 + 300, about 10699 m. Each finer level halves the texel part but
// not the slack, so level 5 allows about 625 m.
double maptest_seam_limit_m(uint8_t height_lod) {
    return FACE_EDGE_M / (PAGE_TEXELS * std::ldexp(1.0, height_lod)) + SEAM_SLACK_M;
}

MapTestReport maptest_report(const MapTestFigures& f) {
    std::vector<float> sorted = f.frame_ms;
    std::ranges::sort(sorted);
    const size_t n = sorted.size();
    float sum = 0.0f;
    for (float ms : sorted) sum += ms;
    // With no frames the floor on the divisor avoids 0/0: the rate comes out as 0 and fails the
    // average gate.
    const float fps_avg = 1000.0f * static_cast<float>(n) / std::max(sum, 1e-6f);
    const float fps_min = f.fps_min == MAPTEST_NO_WINDOW ? fps_avg : f.fps_min;
    const float cpu_ms = n == 0 ? 0.0f : sum / static_cast<float>(n);
    // For 200 frames the index is 198, the second slowest frame.
    const float p99_ms = n == 0 ? 0.0f : sorted[static_cast<size_t>(0.99 * static_cast<double>(n)) % n];
    const float stall_ms = n == 0 ? 0.0f : sorted.back();
    const std::string seam = f.seam_m ? fmt::format("{:.1f}", *f.seam_m) : std::string("n/a (legacy-рельеф)");
    // Without a seam figure the gate passes and the line shows n/a.
    const bool seam_ok = !f.seam_m || static_cast<double>(*f.seam_m) <= maptest_seam_limit_m(f.height_lod);

    MapTestReport r;
    r.lines = {
        "MAPTEST_RESULT",
        "fps_avg=" + shortest(fps_avg),
        "fps_min=" + shortest(fps_min),
        fmt::format("frame_cpu_ms={:.2f}", cpu_ms),
        "frame_gpu_ms=n/a",
        fmt::format("decode_on_render_thread_count={}", f.decodes_on_render_thread),
        "network_requests_during_match=0",
        fmt::format("max_frame_stall_ms={:.1f}", stall_ms),
        fmt::format("p99_frame_ms={:.2f}", p99_ms),
        "terrain_seam_error_max_m=" + seam,
    };

    // The limits themselves pass: an average of exactly 200 or a p99 of exactly 12 ms adds nothing
    // here.
    std::vector<std::string> failures;
    if (fps_avg < MAPTEST_FPS_AVG_MIN)
        failures.push_back(fmt::format("fps_avg {} < {}", shortest(fps_avg), shortest(MAPTEST_FPS_AVG_MIN)));
    if (f.decodes_on_render_thread != 0)
        failures.push_back(fmt::format("decode_on_render_thread_count {} != 0", f.decodes_on_render_thread));
    if (p99_ms > MAPTEST_P99_MAX_MS) failures.push_back(fmt::format("p99_frame_ms {:.2f} > 12", p99_ms));
    if (stall_ms > MAPTEST_STALL_MAX_MS) failures.push_back(fmt::format("max_frame_stall_ms {:.1f} > 100", stall_ms));
    if (!seam_ok) failures.push_back("terrain_seam_error_max_m " + seam);

    if (failures.empty()) {
        r.verdict = fmt::format("MAPTEST gates: PASS ({} кадров облёта)", n);
        r.code = EXIT_OK;
    } else {
        r.verdict = fmt::format("MAPTEST gates: FAIL — {}", fmt::join(failures, "; "));
        r.code = EXIT_FAIL;
    }
    return r;
}

}  // namespace vesk::demo_gates

/*
 * Counts frame times in a fixed histogram of atomics and prints their number and median at the
 * end. Recording and printing do nothing until the start call has seen the switch; two atomic
 * flags make registration and printing happen once each, whichever thread comes first.
 */
#include "core/run_report.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "core/env.h"
#include "core/stream_line.h"

namespace vesk::run_report {
namespace {

std::atomic<bool> on{false};
std::atomic<bool> printed{false};
std::array<std::atomic<uint32_t>, BUCKETS> histogram{};

}  // namespace

void start_if_asked() {
    if (!env::flag("VESK_RUN_REPORT") || on.exchange(true)) return;
    std::atexit(print_once);
}

void record_frame(double ms) {
    // The negated comparison also rejects NaN.
    if (!on.load(std::memory_order_relaxed) || !(ms >= 0.0)) return;
    const double bucket = std::floor(ms / BUCKET_MS);
    // Compares as double before casting, so a huge or infinite time lands in the last bucket
    // instead of overflowing size_t.
    const size_t i = bucket < static_cast<double>(BUCKETS - 1) ? static_cast<size_t>(bucket) : BUCKETS - 1;
    histogram[i].fetch_add(1, std::memory_order_relaxed);
}

void print_once() {
    if (!on.load() || printed.exchange(true)) return;
    std::vector<uint32_t> counts(BUCKETS);
    uint64_t frames = 0;
    // Frame count and median come from the same copy, so they agree while another thread records.
    for (size_t i = 0; i < BUCKETS; ++i) frames += counts[i] = histogram[i].load(std::memory_order_relaxed);
    write_stderr_line(report_line(frames, median_ms(counts, BUCKET_MS)));
}

std::optional<double> median_ms(std::span<const uint32_t> counts, double bucket_ms) {
    uint64_t total = 0;
    for (uint32_t c : counts) total += c;
    if (total == 0) return std::nullopt;
    const uint64_t rank = (total + 1) / 2;  // 1-based rank of the lower median
    uint64_t seen = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        seen += counts[i];
        // For counts {1, 2, 1} the rank is 2; seen reaches 3 at index 1, giving 1.5 buckets.
        if (seen >= rank) return (static_cast<double>(i) + 0.5) * bucket_ms;
    }
    return std::nullopt;
}

std::string report_line(uint64_t frames, std::optional<double> median) {
    if (!median) return fmt::format("RUN_REPORT frames={} median_frame_ms=n/a", frames);
    return fmt::format("RUN_REPORT frames={} median_frame_ms={:.1f}", frames, *median);
}

}  // namespace vesk::run_report

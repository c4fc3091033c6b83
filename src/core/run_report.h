#pragma once
// The frame-time summary that whole-game test runs read: with VESK_RUN_REPORT set, one line
// "RUN_REPORT frames={} median_frame_ms={:.1f}" on standard error when the process ends, by
// any road (return from main, exit, the immediate end, the watchdog). Recording is lock-free,
// so the watchdog thread may print while the main thread still records.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vesk::run_report {

inline constexpr double BUCKET_MS = 0.1;
inline constexpr size_t BUCKETS = 50'000;  // 0 .. 5 s; longer frames count in the last bucket

// Turns the report on when VESK_RUN_REPORT is set; the line then comes once, at the end.
void start_if_asked();
// One frame's wall time; nothing while the report is off.
void record_frame(double ms);
// Prints the line once (later calls do nothing); nothing while the report is off.
void print_once();

// The lower median of the histogram's samples, at its bucket's centre; none without samples.
std::optional<double> median_ms(std::span<const uint32_t> counts, double bucket_ms);
std::string report_line(uint64_t frames, std::optional<double> median);

}  // namespace vesk::run_report

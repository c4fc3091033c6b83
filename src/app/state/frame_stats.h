#pragma once
// The frame's clock and its statistics: the capped frame time, the frame-rate window, the
// timing laps of the renderer updates and the once-a-second "FPS:", "FPSLOG" and "FRAMEPROF"
// lines. Plain values and functions so that the frame driver only calls them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera.h"
#include "core/clock.h"

namespace vesk::app {

inline constexpr float MAX_FRAME_DT = 0.1f;
inline constexpr float FPS_WINDOW_SECS = 3.0f;
// Laps averaging less than this count in the FRAMEPROF total but are not listed.
inline constexpr float FRAMEPROF_LIST_MIN_MS = 0.02f;

// One timing lap: the stage it closes and the milliseconds since the previous lap.
struct FrameLap {
    const char* name = "";
    float ms = 0.0f;
};

// Seconds from `from` to `to` as f32 (whole seconds plus nanoseconds), 0 when `to` is earlier.
float seconds_between(Instant from, Instant to);
// The same in milliseconds.
float ms_between(Instant from, Instant to);
// The frame time: seconds since the previous frame, capped at 0.1.
float frame_dt(Instant previous, Instant now);

// The frame-rate window: averages over up to three seconds of frames, then starts over.
struct FpsWindow {
    float fps_now = 0.0f;
    float fps_avg = 0.0f;
    float secs = 0.0f;
    uint32_t frames = 0;

    // Counts a frame of `secs` seconds (real time, not the capped dt).
    void add(float secs);
};

// Appends this frame's laps to the running sums: a known name adds to its entry, a new name
// is appended (first-seen order).
void merge_laps(std::vector<FrameLap>& totals, const std::vector<FrameLap>& laps);

// The FRAMEPROF line (with its line break) for sums over n frames, or none when there are no
// sums; empties the sums.
std::optional<std::string> frameprof_line(std::vector<FrameLap>& totals, uint32_t n, float fps);

// Simulation figures of the FPSLOG line.
struct SimFigures {
    float tps = 0.0f;
    float step_ms = 0.0f;
    float step_max_ms = 0.0f;
    float snapshot_ms = 0.0f;
    float roles_ms = 0.0f;
    float ai_ms = 0.0f;
};

std::string fpslog_line(double camera_distance, float fps, const SimFigures& sim);

// Stage sums of the FPS line, in the order snapshot, acquire, draw, present.
enum Stage : uint8_t { STAGE_SNAPSHOT, STAGE_ACQUIRE, STAGE_DRAW, STAGE_PRESENT };
std::string fps_line(float fps, const std::array<float, 4>& stage_ms, uint32_t n, double camera_distance,
                     uint64_t units_a, uint64_t units_b);

}  // namespace vesk::app

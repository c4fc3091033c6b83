#pragma once
// Statistics of the unit smoothing for VESK_INTERP_DBG: how far raw and smoothed units move per
// frame between snapshot changes, how far raw units jump when a snapshot changes, and what the
// smoothing costs; one "INTERP_DBG" line a second.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera.h"
#include "geo/sphere.h"

namespace vesk::app {

struct InterpDebug {
    std::vector<DVec3> last_raw, last_smoothed;  // the previous frame's positions
    uint64_t last_tick = 0;
    double raw_sum = 0.0, raw_max = 0.0;        // metres per frame, between changes
    double smooth_sum = 0.0, smooth_max = 0.0;  // the same for the smoothed units
    double jump_max = 0.0;                      // raw step in frames that took in a snapshot
    uint64_t samples = 0;
    uint32_t frames = 0;
    uint64_t cost_ns = 0;
    Instant window_start{};

    // One frame after the smoothing step: the snapshot's tick, positions and life states, the
    // two snapshots the smoothing blends and the smoothed positions. Only units that moved
    // 1 mm to 1.5 m between the two snapshots and are not dead count.
    struct Frame {
        uint64_t tick = 0;
        const std::vector<DVec3>& raw;
        const std::vector<uint8_t>& life;
        const std::vector<DVec3>& prev;
        const std::vector<DVec3>& cur;
        const std::vector<DVec3>& smoothed;
    };
    void sample(const Frame& f);
    // Once a second of frames: the line, and the window starts again.
    std::optional<std::string> report(float interval_s, Instant now);
};

std::string interp_dbg_line(float interval_ms, uint32_t frames, double raw_avg, double raw_max, double smooth_avg,
                            double smooth_max, double jump_max, double cost_us, uint64_t samples);

}  // namespace vesk::app

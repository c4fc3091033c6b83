#pragma once
// The frame's clocks and statistics. One part of `AppState`.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/state/autoplay.h"
#include "app/state/frame_stats.h"
#include "camera/camera.h"

namespace vesk {

struct FrameClocks {
    // Clocks and frame statistics (app/frame/frame.cpp). `frame_clock` is the start of the previous
    // frame, `started_at` the construction time.
    Instant started_at{};
    Instant stat_since{};
    Instant fpslog_since{};
    app::FpsWindow fps_window;
    uint32_t fpslog_frames = 0;
    uint32_t stat_frames = 0;
    std::array<float, 4> stage_ms{};
    std::vector<app::FrameLap> lap_totals;
    std::vector<app::FrameLap> frame_laps;  // this frame's, in order
    Instant frame_clock{};
    Instant fps_window_start{};
    Instant last_snapshot_at{};
    Instant net_reconnect_at{};
    std::optional<Instant> autoplay_started;
    app::AutoplayBench autoplay_bench;  // the autoplay benchmark's figures (app/state/autoplay.h)
    float fps = 0.0f;
    // The previous frame's real length, uncapped: what the frame-rate figures count.
    float frame_secs = 0.0f;
};

// Starts a frame at `now`: returns its dt, capped at 0.1 s, which moves and animates
// everything; the frame-rate window and `fps` count the real time since the previous frame,
// so a frame of half a second reads as 2 frames a second, not 10.
float start_frame_clock(FrameClocks& c, Instant now);

}  // namespace vesk

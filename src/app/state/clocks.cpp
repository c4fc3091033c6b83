/*
 * Opens a frame by taking both time readings from the previous start before `now` replaces it.
 */
#include "app/state/clocks.h"

namespace vesk {

float start_frame_clock(FrameClocks& c, Instant now) {
    const float dt = app::frame_dt(c.frame_clock, now);
    c.frame_secs = app::seconds_between(c.frame_clock, now);
    c.frame_clock = now;
    c.fps_window.add(c.frame_secs);
    c.fps = c.fps_window.fps_avg;
    return dt;
}

}  // namespace vesk

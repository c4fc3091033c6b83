/*
 * Passes the elapsed time, pan state and frame-rate window to autoplay_frame and applies its
 * answer to the camera, cursor and command bus; without autoplay_started it does nothing.
 */
#include "app/frame/autoplay_step.h"

#include <chrono>

#include "app/app_state.h"
#include "app/state/autoplay.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/stream_line.h"

namespace vesk::app {

void autoplay_step(AppState& s) {
    if (!s.autoplay_started) return;
    const float t = std::chrono::duration<float>(std::chrono::steady_clock::now() - *s.autoplay_started).count();
    // The pan state goes in as a copy and is written back below, so a simulated drag can last over
    // several frames.
    AutoplayPointer pointer{s.drag.pan_active, s.drag.pan_travel};
    AutoplayFrame f = autoplay_frame(s.autoplay_bench, pointer, t, s.fps_window);
    s.drag.pan_active = pointer.down;
    s.drag.pan_travel = pointer.travel;
    if (f.setup) {
        s.camera.distance = s.camera.target_distance = AUTOPLAY_CAMERA_M;
        if (const auto degrees = number_text::env_f64("VESK_TRAJFAR"))
            if (const auto snap = s.sim_snapshot())
                for (Command& c : autoplay_march(static_cast<uint32_t>(snap->normal.size()), s.camera.focus, *degrees))
                    s.bus.push(std::move(c), CommandOrigin::system());
    }
    // The process ends here, so a cursor move or commands returned along with a result are not
    // applied.
    if (f.result) {
        log::target("vesk").info("{}", *f.result);
        write_stderr_line(*f.result);
        end_process_now(0);
    }
    if (f.centre_cursor)
        s.cursor_pos = {static_cast<double>(s.gpu.config.width) * 0.5, static_cast<double>(s.gpu.config.height) * 0.5};
    for (Command& c : f.commands) s.bus.push(std::move(c), CommandOrigin::system());
}

}  // namespace vesk::app

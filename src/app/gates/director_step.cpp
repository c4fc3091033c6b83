#include "app/gates/director_step.h"

#include "app/app_state.h"
#include "app/gates/app_gate_port.h"
#include "app/state/director_feed.h"
#include "core/env.h"
#include "core/stream_line.h"

namespace vesk::app {

void spectator_step(AppState& s, float dt) {
    if (!s.terrain) return;
    const auto snap = s.sim_snapshot();
    if (!snap) return;
    SpectatorFrame f = spectator_frame(s.director, s.spectator_memory, *snap, dt, env::get("VESK_DIRSHOTS"));
    if (f.notice) {
        s.status_message = std::string(*f.notice);
        s.status_timer = SHOT_NOTICE_SECONDS;
    }
    if (f.shot) {
        s.bus.push(cmd::CameraFocus{f.shot->focus}, CommandOrigin::replay());
        s.bus.push(cmd::CameraSetAltitude{f.shot->altitude_m}, CommandOrigin::replay());
    }
    for (const std::string& line : f.lines) write_stderr_line(line);
    // The picture is taken at the end of the frame; a refusal is the frame's to log.
    if (f.picture) {
        AppGatePort port{s};
        demo_gates::screenshot(port, *f.picture);
    }
}

}  // namespace vesk::app

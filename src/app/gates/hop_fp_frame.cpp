/*
 * Runs one step of the cockpit gate on its stored record, passing the audio system's current
 * engine value alongside the port.
 */
#include "app/gates/hop_fp_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "audio/audio_system.h"
#include "demo_gates/hop_fp.h"

namespace vesk::app {

void hop_fp_frame_step(AppState& app, float dt) {
    AppGatePort port{app};
    demo_gates::hop_fp_step(app.gates->hop_fp, port, dt, app.audio->engine_current);
}

}  // namespace vesk::app

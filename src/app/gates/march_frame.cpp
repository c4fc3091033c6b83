#include "app/gates/march_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/gates/army_view.h"
#include "demo_gates/march_test.h"

namespace vesk::app {

void march_frame_step(AppState& app, float dt) {
    AppGatePort port{app};
    demo_gates::march_step(app.gates->march, port, army_view(app), dt);
}

}  // namespace vesk::app

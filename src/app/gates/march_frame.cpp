#include "app/gates/march_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/gates/army_view.h"
#include "demo_gates/march_test.h"

namespace vesk::app {

// The gate's waits run on the record's clock; its series counts the world's ticks.
void march_frame_step(AppState& app, float) {
    AppGatePort port{app};
    demo_gates::march_step(app.gates->march, port, army_view(app));
}

}  // namespace vesk::app

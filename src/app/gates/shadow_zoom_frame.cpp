#include "app/gates/shadow_zoom_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "demo_gates/shadow_zoom.h"

namespace vesk::app {

void shadow_zoom_frame_step(AppState& app, float) {
    demo_gates::ZoomView view;
    view.eye = app.camera.eye();
    // The positions the renderers drew last frame: this step runs before this frame's blend.
    if (!app.interpolation.positions.empty()) view.first_unit = app.interpolation.positions.front();
    AppGatePort port{app};
    demo_gates::shadow_zoom_step(app.gates->shadow_zoom, port, view);
}

}  // namespace vesk::app

/*
 * Collects the ground height function, view matrix and eye position anew in each call and hands
 * them to the landing-pad machine; without terrain the height function stays unset.
 */
#include "app/gates/build_pad_gate.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/hud/projections.h"
#include "demo_gates/build_pad.h"

namespace vesk::app {

void build_pad_gate_step(AppState& app, float) {
    demo_gates::PadScreen screen;
    if (app.terrain) {
        screen.height_at = [terrain = app.terrain](const demo_gates::Vec3& p) {
            return terrain->height_at(DVec3(p[0], p[1], p[2]));
        };
    }
    // Matrix and eye come from one projection, so they agree.
    const ScreenProjection proj = screen_projection(app);
    screen.view_proj = proj.view_proj;
    screen.eye = {proj.eye.x, proj.eye.y, proj.eye.z};
    AppGatePort port{app};
    demo_gates::build_pad_step(app.gates->build_pad, port, screen);
}

}  // namespace vesk::app

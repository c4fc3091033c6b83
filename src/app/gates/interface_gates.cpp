/*
 * Gathers one view for two gates, the factory interface and the bars, and runs a step of each on
 * its own record. Both steps do nothing in a frame that has no gate snapshot.
 */
#include "app/gates/interface_gates.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "bars/bar_renderer.h"
#include "demo_gates/bars_gate.h"
#include "demo_gates/factory_ui.h"

namespace vesk::app {

demo_gates::InterfaceView interface_view(const AppState& s, const WorldSnapshot& snap) {
    demo_gates::InterfaceView v;
    v.tick = snap.tick;
    v.world.reserve(snap.buildings.size());
    for (const SnapshotBuilding& b : snap.buildings)
        v.world.push_back({b.kind, b.faction, b.state.is_operational(), {b.normal.x, b.normal.y, b.normal.z}, b.store,
                           b.feed_a, b.feed_b, b.production, b.queue});
    // The panel's rows come from the frame's buildings and the world's rows from the snapshot, so
    // the machine can compare what is shown with what is simulated. The two lists are sized
    // separately and need not match in length.
    v.panel.reserve(s.frame_buildings.size());
    for (const Building& b : s.frame_buildings) v.panel.push_back({b.store, b.feed_a, b.feed_b, b.queue});
    if (s.bar_renderer) {
        v.bars = s.bar_renderer->count;
        v.bars_off = s.bar_renderer->hidden;
    }
    return v;
}

void factory_ui_gate_step(AppState& app, float) {
    if (!app.gate_snapshot) return;
    AppGatePort port{app};
    demo_gates::factory_ui_step(app.gates->factory_ui, port, interface_view(app, *app.gate_snapshot));
}

void bars_gate_step(AppState& app, float) {
    if (!app.gate_snapshot) return;
    AppGatePort port{app};
    demo_gates::bars_step(app.gates->bars, port, interface_view(app, *app.gate_snapshot));
}

}  // namespace vesk::app

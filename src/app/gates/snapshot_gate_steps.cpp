/*
 * Runs one frame of five self-test gates. Each function returns at once when the frame lent no
 * snapshot; otherwise it wraps the app in an AppGatePort that lives for this call and hands the
 * gate's own state in app.gates, the port and the snapshot or figures taken from it to the step in
 * demo_gates. What a gate remembers between frames therefore sits in app.gates, which must exist
 * whenever a snapshot is lent.
 */
#include "app/gates/snapshot_gate_steps.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "demo_gates/colony_watch.h"
#include "demo_gates/fuel_gate.h"
#include "demo_gates/isru_gate.h"
#include "demo_gates/port_watch.h"
#include "demo_gates/shadow_stress.h"
#include "shadow_blobs/blob_shadows.h"
#include "shadow_map/shadow_map.h"

namespace vesk::app {

void fuel_gate_frame(AppState& app, float) {
    const WorldSnapshot* snap = app.gate_snapshot;
    if (!snap) return;
    AppGatePort port{app};
    demo_gates::fuel_step(app.gates->fuel, port, *snap);
}

void isru_gate_frame(AppState& app, float) {
    const WorldSnapshot* snap = app.gate_snapshot;
    if (!snap) return;
    AppGatePort port{app};
    // The modes are asked for again on each call; nothing here keeps them between frames.
    demo_gates::isru_step(app.gates->isru, port, *snap, demo_gates::IsruModes::from_env());
}

void port_watch_frame(AppState& app, float dt) {
    const WorldSnapshot* snap = app.gate_snapshot;
    if (!snap) return;
    AppGatePort port{app};
    demo_gates::port_watch_step(app.gates->port_watch, port, *snap, dt);
}

void colony_watch_frame(AppState& app, float dt) {
    const WorldSnapshot* snap = app.gate_snapshot;
    if (!snap) return;
    AppGatePort port{app};
    demo_gates::colony_watch_step(app.gates->colony_watch, port, *snap, dt);
}

// The shadow step's counts of this frame: blob spots, shadow-map casters, completeness.
void shadow_stress_frame(AppState& app, float dt) {
    const WorldSnapshot* snap = app.gate_snapshot;
    if (!snap) return;
    demo_gates::ShadowFrame f;
    f.focus = app.camera.focus;
    // The length of the faction array serves as the unit count, with no filter by side.
    f.units = snap->faction.size();
    // Without blob shadows the spot counts keep the defaults of ShadowFrame; the same holds for
    // the map counts below when there is no shadow map.
    if (app.ground_effects.blobs) {
        f.spots = static_cast<uint32_t>(app.ground_effects.blobs->list.instances.size());
        f.spots_dropped = app.ground_effects.blobs->list.dropped;
    }
    if (app.shadows) {
        f.map_units = static_cast<uint32_t>(app.shadows->casters.units.size());
        f.map_boxes = static_cast<uint32_t>(app.shadows->casters.boxes.size());
        f.map_dropped = app.shadows->dropped();
    }
    f.units_in_range = app.shadow_stats.units_in_range;
    f.units_shadowed = app.shadow_stats.units_shadowed;
    f.buildings_in_range = app.shadow_stats.buildings_in_range;
    f.buildings_shadowed = app.shadow_stats.buildings_shadowed;
    AppGatePort port{app};
    demo_gates::shadow_stress_step(app.gates->shadow_stress, port, f, dt, demo_gates::gate_switch("VESK_SHADOWSOAK"));
}

}  // namespace vesk::app

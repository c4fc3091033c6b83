/*
 * Feeds the hopper demo from the frame's snapshot and runs one step of it. Nothing is gathered
 * until the demo record has a delay. The hopper and the home pad are filled in only when found, so
 * the machine has to cope with a view that lacks either.
 */
#include "app/gates/hop_demo_frame.h"

#include <chrono>

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/lookups/frame_helpers.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/hop_demo.h"

namespace vesk::app {
namespace {

demo_gates::Vec3 vec(const DVec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

void hop_demo_frame_step(AppState& app, const WorldSnapshot& snap) {
    demo_gates::HopDemo& d = app.gates->hop_demo;
    if (!d.delay_s) return;
    demo_gates::HopDemoView view;
    view.tick = snap.tick;
    view.elapsed_s = std::chrono::duration<float>(std::chrono::steady_clock::now() - app.started_at).count();
    // The loop stops at the first hopper of faction 0, so with several the snapshot's order
    // decides which one the demo follows.
    for (const SnapshotHopper& h : snap.hoppers)
        if (h.faction == 0) {
            view.hopper = demo_gates::DemoHopper{vec(h.normal), h.alt_m,     vec(h.flight_target),
                                                 h.fuel_kg,     h.refuel_kg_s, static_cast<uint8_t>(h.state)};
            break;
        }
    view.water = snap.sides[0].resources.water;
    if (d.home)
        if (auto pad = find_pad_near(snap.buildings, DVec3((*d.home)[0], (*d.home)[1], (*d.home)[2])))
            view.home_pad = pad->first;
    AppGatePort port{app};
    demo_gates::hop_demo_step(d, port, view);
}

}  // namespace vesk::app

/*
 * Collects the performance figures of one frame together with the army view and hands them to the
 * gate's machine. The figures are filled in stages, from the window, the simulation thread and
 * then its snapshot, and an absent source ends the gathering with the earlier stages kept.
 */
#include "app/gates/perf_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/gates/army_view.h"
#include "demo_gates/perf_test.h"
#include "sim_thread/sim_thread.h"
#include "simulation/step_phase.h"

namespace vesk::app {
namespace {

demo_gates::PerfView perf_view(const AppState& app) {
    demo_gates::PerfView v;
    // Assigns only the base part of the view, so the army's fields are filled and the figures stay
    // untouched.
    static_cast<demo_gates::ArmyView&>(v) = army_view(app);
    v.figures.wfps = app.fps_window.fps_avg;
    if (!app.sim_thread) return v;
    v.figures.tps = app.sim_thread->tps();
    v.figures.snapshot_ms = app.sim_thread->snapshot_ms();
    const auto snap = app.sim_thread->snapshot_shared();
    if (!snap) return v;
    const auto& t = snap->timings_ms;
    v.figures.step_ms = t[TIMING_STEP_TOTAL];
    v.figures.step_max_ms = t[TIMING_STEP_PEAK];
    v.figures.section_ms = {t[TIMING_ROLES], t[TIMING_ANCHOR], t[TIMING_MOVEMENT], t[TIMING_SEPARATION], t[TIMING_REST]};
    const auto& m = snap->last_stats;
    // These slots are read by position, so their order must match the one in which the simulation
    // writes last_stats.
    v.figures.march = m[0];
    v.figures.los = m[1];
    v.figures.los_total = m[2];
    v.figures.avoid = m[3];
    v.figures.clamp = m[4];
    v.figures.neighbours = m[5];
    return v;
}

}  // namespace

void perf_frame_step(AppState& app, float dt) {
    AppGatePort port{app};
    demo_gates::perf_step(app.gates->perf, port, perf_view(app), dt);
}

}  // namespace vesk::app

/*
 * Builds a fresh view of the frame for each call and passes it to one of two step functions, which
 * share the same gate record.
 */
#include "app/gates/bustest_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/lookups/frame_helpers.h"
#include "app/hud/projections.h"
#include "demo_gates/bustest.h"

namespace vesk::app {
namespace {

demo_gates::BusTestView bustest_view(const AppState& app) {
    demo_gates::BusTestView v;
    v.terrain = static_cast<bool>(app.terrain);
    // Entering first person already counts as first person; leaving it does not.
    v.first_person = app.view_mode == ViewMode::FirstPerson || app.view_mode == ViewMode::EnterFirstPerson;
    v.build_panel_open = app.ui.catalogue_open;
    v.hud_collapsed = app.ui.hud_collapsed;
    // The direction is lifted to the terrain surface before projecting. The projection is computed
    // at each call, and the captured reference ties the view to the application's lifetime.
    v.project = [&app](const DVec3& dir) -> std::optional<glm::vec2> {
        if (!app.terrain) return std::nullopt;
        const ScreenProjection proj = screen_projection(app);
        return proj.ndc(dir * (R + app.terrain->height_at(dir)));
    };
    v.deposits_near = [&app](const DVec3& axis) {
        return count_in_cone(std::span<const Deposit>(app.frame_deposits), axis);
    };
    v.deposit_field = app.frame_deposits.size();
    return v;
}

}  // namespace

void bustest_frame_step(AppState& app, float) {
    AppGatePort port{app};
    demo_gates::bustest_step(app.gates->bus, port, bustest_view(app));
}

void bustest_placement_frame_step(AppState& app, float) {
    AppGatePort port{app};
    demo_gates::bustest_placement_step(app.gates->bus, port, bustest_view(app));
}

}  // namespace vesk::app

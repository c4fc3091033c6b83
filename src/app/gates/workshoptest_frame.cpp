/*
 * Gathers the view mode and the gate world's places into a WorkshopView and passes it, with a
 * port, to the step that advances the workshop gate's state.
 */
#include "app/gates/workshoptest_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/lookups/frame_helpers.h"
#include "demo_gates/workshoptest.h"

namespace vesk::app {

void workshoptest_frame_step(AppState& app, float) {
    demo_gates::WorkshopView view;
    // The transition into first person already counts as first person.
    view.first_person = app.view_mode == ViewMode::FirstPerson || app.view_mode == ViewMode::EnterFirstPerson;
    view.site = app.gate_world.workshop_site;
    view.east = app.gate_world.gate_east;
    view.tour = app.gate_world.tour;
    view.newest_unit_near = &newest_own_unit_near;
    AppGatePort port{app};
    demo_gates::workshoptest_step(app.gates->workshop, port, view);
}

}  // namespace vesk::app

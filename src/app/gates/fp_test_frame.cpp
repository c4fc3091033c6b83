/*
 * Translates the application's view mode for the gate's machine, steps it, then passes on its wish
 * to quit.
 */
#include "app/gates/fp_test_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "demo_gates/fp_test.h"

namespace vesk::app {
namespace {

// Both transitions map to `Between`, so the machine sees driving only once the entry is complete.
demo_gates::AvatarView avatar_view(ViewMode mode) {
    switch (mode) {
        case ViewMode::FirstPerson: return demo_gates::AvatarView::Driving;
        case ViewMode::EnterFirstPerson:
        case ViewMode::LeaveFirstPerson: return demo_gates::AvatarView::Between;
        case ViewMode::Strategic: break;
    }
    return demo_gates::AvatarView::None;
}

}  // namespace

void fp_test_frame_step(AppState& app, float dt) {
    AppGatePort port{app};
    demo_gates::fp_test_step(app.gates->fp_test, port, dt, avatar_view(app.view_mode));
    // Only ever sets the flag, so a quit asked for elsewhere is kept.
    if (app.gates->fp_test.quit) app.quit = true;
}

}  // namespace vesk::app

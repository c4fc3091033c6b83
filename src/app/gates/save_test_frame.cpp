#include "app/gates/save_test_frame.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "demo_gates/save_test.h"
#include "savegame/slots.h"

namespace vesk::app {
namespace {

demo_gates::SaveScreen save_screen(uint8_t mode) {
    switch (mode) {
        case 0: return demo_gates::SaveScreen::Load;
        case 1: return demo_gates::SaveScreen::Save;
        default: return demo_gates::SaveScreen::Closed;
    }
}

}  // namespace

void save_test_frame_step(AppState& app, float /*dt*/) {
    demo_gates::SaveGate& g = app.gates->save;
    demo_gates::SaveTestView view;
    view.screen = save_screen(app.save_menu_mode);
    // The slot is looked at only in the phases that need it: its file before Play, its header
    // while the save is awaited.
    if (g.step == 0)
        if (auto path = savegame::slot_path(demo_gates::SAVETEST_SLOT)) view.slot_file = path->string();
    if (g.step == 6) {
        const auto slots = savegame::slot_list();
        if (const auto& header = slots[demo_gates::SAVETEST_SLOT])
            view.slot = demo_gates::SlotStamp{header->name, header->tick};
    }
    AppGatePort port{app};
    demo_gates::save_test_step(g, port, view);
}

}  // namespace vesk::app

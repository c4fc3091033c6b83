#pragma once
// The interface click gates' place in the frame: the application gathers what the panel and
// the bar layer show beside the frame's snapshot, then runs one step through the port.

#include "demo_gates/interface_view.h"

namespace vesk {
struct AppState;
struct WorldSnapshot;
}

namespace vesk::app {

demo_gates::InterfaceView interface_view(const AppState& s, const WorldSnapshot& snap);

void factory_ui_gate_step(AppState& app, float dt);
void bars_gate_step(AppState& app, float dt);

}  // namespace vesk::app

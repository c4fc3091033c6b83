#pragma once
// The progress-bar button gate: photographs the bars over a producing building, switches them
// off with a real click on their HUD button, checks the layer gathers none any more, then
// opens the build catalogue. Its OK line is printed only when the run ends well.

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/interface_view.h"

namespace vesk::demo_gates {

// One frame of the gate; does nothing unless it is enabled and a game is played.
void bars_step(BarsGate& g, GatePort& port, const InterfaceView& view);

}  // namespace vesk::demo_gates

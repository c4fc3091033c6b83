#pragma once
// The factory-panel gate: real clicks on the unit factory's "+" and "−" in the building panel,
// then the queue in the world and on the panel, and the stores' panels against the world.
// Its OK line is printed only when the run ends well, after its last picture is on disk.

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/interface_view.h"

namespace vesk::demo_gates {

// One frame of the gate; does nothing unless it is enabled and a game is played.
void factory_ui_step(FactoryUiGate& g, GatePort& port, const InterfaceView& view);

}  // namespace vesk::demo_gates

#pragma once
// The start-up switches, the debug flags the frame reads and the self-test gates' records. One part of `AppState`.

#include <optional>

#include "app/state/gate_sites.h"
#include "app/state/startup_switches.h"
#include "command/ui_button.h"
#include "core/box.h"

// Boxed (the records bring the camera and the simulation); a file that uses them includes
// demo_gates/gate_records.h.
namespace vesk::demo_gates {
struct GateRecords;
}

namespace vesk {

struct WorldSnapshot;

struct GateState {
    // Out of line (app/state/gates.cpp), where the boxed types are known.
    GateState();
    GateState(GateState&&) noexcept;
    GateState& operator=(GateState&&) noexcept;
    ~GateState();

    // Start-up switches and the debug flags the frame reads.
    StartupSwitches switches;
    bool ai_smoke = false;
    bool frame_prof = false;
    bool no_interp = false;
    bool menu_test_grant = false;
    std::optional<UiButton> menu_test_button;
    // The self-test gates' records, read once from the environment.
    Box<demo_gates::GateRecords> gates;  // always present once the state is built
    // What world start left the gates about their gate world.
    GateWorldMemory gate_world;
    // The frame's snapshot while the playing frame's gate blocks run (the one the frame's
    // building list was made from); null outside them.
    const WorldSnapshot* gate_snapshot = nullptr;
};

}  // namespace vesk

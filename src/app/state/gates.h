#pragma once
// The start-up switches, the debug flags the frame reads and the self-test gates' records. One part of `AppState`.

#include <optional>

#include "app/state/gate_sites.h"
#include "app/state/startup_switches.h"
#include "command/ui_button.h"
#include "demo_gates/gate_records.h"

namespace vesk {

struct WorldSnapshot;

struct GateState {
    // Start-up switches and the debug flags the frame reads.
    StartupSwitches switches;
    bool ai_smoke = false;
    bool frame_prof = false;
    bool no_interp = false;
    bool menu_test_grant = false;
    std::optional<UiButton> menu_test_button;
    // The self-test gates' records, read once from the environment.
    demo_gates::GateRecords gates;
    // What world start left the gates about their gate world.
    GateWorldMemory gate_world;
    // The frame's snapshot while the playing frame's gate blocks run (the one the frame's
    // building list was made from); null outside them.
    const WorldSnapshot* gate_snapshot = nullptr;
};

}  // namespace vesk

#pragma once
// What the interface click gates compare: the world's buildings from the frame's newest
// snapshot, what the building panel shows of them, and the progress-bar layer. The frame
// gathers it; the machines and their checks only read it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo_gates/gate_port.h"
#include "demo_gates/state_probes.h"
#include "world/records.h"

namespace vesk::demo_gates {

// One building of the snapshot, as far as the gates read it.
struct WorldBuilding {
    BuildingKind kind = BuildingKind::MainBase;
    uint8_t faction = 0;
    bool operational = false;
    Vec3 normal{0.0, 1.0, 0.0};
    float regolith = 0.0f;    // `store`
    float metal = 0.0f;       // `feed_a`
    float water = 0.0f;       // `feed_b`
    float production = -1.0f; // −1 when it produces nothing
    uint32_t queue = 0;
};

// What the building panel shows of the building at the same index.
struct ShownBuilding {
    float regolith = 0.0f;
    float metal = 0.0f;
    float water = 0.0f;
    uint32_t queue = 0;
};

struct InterfaceView {
    uint64_t tick = 0;
    std::vector<WorldBuilding> world;
    std::vector<ShownBuilding> panel;  // world order; an index beyond it shows nothing
    uint32_t bars = 0;                 // bars the layer gathered this frame
    bool bars_off = false;             // switched off by its button
};

// The index of the first finished own building of the kind.
std::optional<size_t> first_own_finished(const InterfaceView& v, BuildingKind kind);
// Every own main base and warehouse whose panel entry exists must show the world's stocks
// within 0.5; the message of the first that does not.
std::optional<std::string> check_panel_stocks(const InterfaceView& v);

// The frame's prologue of both click gates: a pending picture holds the gate until its file
// exists; the first active frame fixes the deadline, a later tick past it fails the gate with
// `late_message`. True when the step runs.
bool click_gate_prologue(std::optional<std::string>& pending_shot, uint64_t& deadline, GatePort& port, uint64_t tick,
                         FailingGate gate, std::string_view late_message);

// The successful end of a click gate: its OK line on standard output, exit code 0.
GateEnd click_gate_ok(std::string line);

}  // namespace vesk::demo_gates

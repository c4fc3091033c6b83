#pragma once
// Where the self-test gates run inside the frame: three fixed places, each advancing its
// gates in a fixed order, at most one step per gate and frame.

#include <span>
#include <string_view>
#include <vector>

#include "app/state/startup_switches.h"
#include "demo_gates/gate_records.h"

namespace vesk {
struct AppState;
struct WorldSnapshot;
}

namespace vesk::app {

// First: early in every frame, before the lobby, the network-match step and the frame's executor.
// Second: in the playing frame right after the commanders, with the frame's snapshot.
// Third: in the playing frame after the HUD, prompts and autosave, before the render passes.
enum class GatePlace : uint8_t { First, Second, Third };

using demo_gates::gate_clock;

struct HostedGate {
    std::string_view name;
    GatePlace place;
    bool (*enabled)(const StartupSwitches& sw, const demo_gates::GateRecords& gates);
    // The gate's record when it keeps one of the shared form (its clock is run here).
    demo_gates::GateCommon* (*record)(demo_gates::GateRecords& gates);
    // One step of the gate's machine; none until the gate is built.
    void (*step)(AppState& app, float dt);
};

// Every hosted gate, in frame order.
std::span<const HostedGate> hosted_gates();

// Advances the enabled gates of one place; the names advanced, in order. `app` may be null
// (nothing but the clocks runs then).
std::vector<std::string_view> advance_gates(GatePlace place, const StartupSwitches& sw,
                                            demo_gates::GateRecords& gates, float dt, AppState* app);

// The frame's three places.
void first_gate_block(AppState& s, float dt);
void second_gate_block(AppState& s, const WorldSnapshot& snap, float dt);
void third_gate_block(AppState& s, const WorldSnapshot& snap, float dt);

}  // namespace vesk::app

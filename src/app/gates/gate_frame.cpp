/*
 * Runs the gates from one fixed table, in three blocks placed at different points of a frame. For
 * each row of the current place the switches or the gate's record decide whether it is on, then
 * the record's clock advances, and only then does its step run. Rows without a record skip the
 * clock and rows without a step do nothing further. The second and third blocks lend the steps the
 * frame's snapshot through `gate_snapshot`.
 */
#include "app/gates/gate_frame.h"

#include <array>

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/gates/bustest_frame.h"
#include "app/gates/workshoptest_frame.h"
#include "app/gates/snapshot_gate_steps.h"
#include "app/gates/build_pad_gate.h"
#include "app/gates/gate_stand_frame.h"
#include "app/gates/interface_gates.h"
#include "app/gates/fp_test_frame.h"
#include "app/gates/pan_test_frame.h"
#include "app/gates/hop_fp_frame.h"
#include "app/gates/save_test_frame.h"
#include "app/gates/director_step.h"
#include "app/gates/hop_net_frame.h"
#include "app/gates/perf_frame.h"
#include "app/gates/march_frame.h"
#include "app/gates/map_test_frame.h"
#include "app/gates/shadow_zoom_frame.h"
#include "demo_gates/llm_hop.h"

namespace vesk::app {
namespace {

using Sw = StartupSwitches;
using Gates = demo_gates::GateRecords;

// Turns a member pointer into a plain function, so the table can reach records of different types
// through their common base.
template <auto Member>
demo_gates::GateCommon* record_of(Gates& g) {
    return &(g.*Member);
}

// The step of a gate whose machine keeps its record in `GateRecords` and acts through a port:
// `Machine(record, port, dt)`. The table has already run the record's clock.
template <auto Member, auto Machine>
void machine_step(AppState& app, float dt) {
    // The port lives for this one step only, so a machine must not keep a reference to it.
    AppGatePort port{app};
    Machine((*app.gates).*Member, port, dt);
}

// For gates switched by the `enabled` flag in their own record; the startup switches are ignored.
template <auto Member>
bool record_on(const Sw&, const Gates& g) {
    return (g.*Member).enabled;
}

// The gates whose machines later parts of the game build; their places and order are fixed here.
const std::array<HostedGate, 25> GATES = {{
    {"BUSTEST", GatePlace::First, [](const Sw& s, const Gates&) { return s.bus_test; }, record_of<&Gates::bus>, bustest_frame_step},
    {"SAVETEST", GatePlace::First, record_on<&Gates::save>, record_of<&Gates::save>, save_test_frame_step},
    {"DIRECTOR", GatePlace::First, [](const Sw& s, const Gates&) { return s.ai_smoke; }, nullptr, spectator_step},
    {"WORKSHOPTEST", GatePlace::First, [](const Sw& s, const Gates&) { return s.workshop_test.armed; }, record_of<&Gates::workshop>, workshoptest_frame_step},
    {"PERFTEST", GatePlace::First, [](const Sw& s, const Gates&) { return s.perf_test; }, record_of<&Gates::perf>, perf_frame_step},
    {"SHADOWZOOM", GatePlace::First, [](const Sw& s, const Gates&) { return s.shadow_zoom.armed; }, record_of<&Gates::shadow_zoom>, shadow_zoom_frame_step},
    {"MARCHTEST", GatePlace::First, [](const Sw& s, const Gates&) { return s.march_test.has_value(); }, record_of<&Gates::march>, march_frame_step},
    {"GATESTAND", GatePlace::First, [](const Sw& s, const Gates&) { return s.gate_stand.has_value(); }, record_of<&Gates::gate_stand>, gate_stand_frame_step},
    {"MAPTEST", GatePlace::First, [](const Sw& s, const Gates&) { return s.map_test; }, record_of<&Gates::map_test>, map_test_frame_step},
    {"FPTEST", GatePlace::First, [](const Sw& s, const Gates&) { return s.fp_test; }, nullptr, fp_test_frame_step},
    // PANTEST takes FPTEST's place only in frames without it (FPTEST off or finished).
    {"PANTEST", GatePlace::First, [](const Sw& s, const Gates& g) { return s.pan_test && (!s.fp_test || g.fp_test.step == demo_gates::FPTEST_OFF); }, nullptr, pan_test_frame_step},
    // The arms that need this frame's snapshot: GATESTAND's first-person arm, the live match
    // pictures, the BUSTEST building check. Their gates' clocks run in their own places.
    {"GATESTAND", GatePlace::Second, [](const Sw& s, const Gates&) { return s.gate_stand.has_value(); }, nullptr, nullptr},
    {"HOPNETTEST", GatePlace::Second, record_on<&Gates::hop_net>, nullptr, nullptr},
    {"BUSTEST", GatePlace::Second, [](const Sw& s, const Gates&) { return s.bus_test; }, nullptr, bustest_placement_frame_step},
    {"HOPNETTEST", GatePlace::Third, record_on<&Gates::hop_net>, record_of<&Gates::hop_net>, hop_net_frame_step},
    {"LLMHOPTEST", GatePlace::Third, [](const Sw&, const Gates& g) { return demo_gates::llm_hop_steps(g.llm_hop, g.llm_test); }, record_of<&Gates::llm_hop>, machine_step<&Gates::llm_hop, &demo_gates::llm_hop_step>},
    {"BUILDPAD", GatePlace::Third, record_on<&Gates::build_pad>, record_of<&Gates::build_pad>, build_pad_gate_step},
    {"FACTORYUI", GatePlace::Third, record_on<&Gates::factory_ui>, record_of<&Gates::factory_ui>, factory_ui_gate_step},
    {"BARSTEST", GatePlace::Third, record_on<&Gates::bars>, record_of<&Gates::bars>, bars_gate_step},
    {"FUELTEST", GatePlace::Third, record_on<&Gates::fuel>, record_of<&Gates::fuel>, fuel_gate_frame},
    {"ISRUTEST", GatePlace::Third, record_on<&Gates::isru>, record_of<&Gates::isru>, isru_gate_frame},
    {"PORTWATCH", GatePlace::Third, record_on<&Gates::port_watch>, record_of<&Gates::port_watch>, port_watch_frame},
    {"COLONYWATCH", GatePlace::Third, record_on<&Gates::colony_watch>, record_of<&Gates::colony_watch>, colony_watch_frame},
    {"SHADOWSTRESS", GatePlace::Third, record_on<&Gates::shadow_stress>, record_of<&Gates::shadow_stress>, shadow_stress_frame},
    {"HOPFP", GatePlace::Third, record_on<&Gates::hop_fp>, record_of<&Gates::hop_fp>, hop_fp_frame_step},
}};

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const HostedGate> hosted_gates() { return GATES; }

// Returns the names of the gates that passed their checks, in table order. With a null `app` the
// clocks still advance and the names are still collected, but no step runs.
std::vector<std::string_view> advance_gates(GatePlace place, const StartupSwitches& sw,
                                            demo_gates::GateRecords& gates, float dt, AppState* app) {
    std::vector<std::string_view> advanced;
    for (const HostedGate& g : GATES) {
        // The switch is tested when the row's turn comes, not beforehand, so a step can affect
        // later rows of the same call: PANTEST sees the FPTEST state left by the row above it.
        if (g.place != place || !g.enabled(sw, gates)) continue;
        // A clock that returns false holds the gate back for this frame. The clock is reached only
        // for an enabled row of this place. A gate listed in two places, such as BUSTEST, carries
        // its record in one row only, so its clock does not run twice in a frame.
        if (g.record && !gate_clock(*g.record(gates), dt)) continue;
        // The name is recorded even when the row has no step, as with GATESTAND in the second
        // block.
        advanced.push_back(g.name);
        if (app && g.step) g.step(*app, dt);
    }
    return advanced;
}

// Runs without setting `gate_snapshot`, so steps placed here must get a snapshot by another way if
// they need one.
void first_gate_block(AppState& s, float dt) { advance_gates(GatePlace::First, s.switches, *s.gates, dt, &s); }

void second_gate_block(AppState& s, const WorldSnapshot& snap, float dt) {
    // Borrows the caller's snapshot without owning it; steps may use the pointer only during this
    // block.
    s.gate_snapshot = &snap;
    advance_gates(GatePlace::Second, s.switches, *s.gates, dt, &s);
    // Cleared so that no later code follows a pointer to a snapshot that may be gone.
    s.gate_snapshot = nullptr;
}

void third_gate_block(AppState& s, const WorldSnapshot& snap, float dt) {
    // Set anew because the second block has cleared it; the snapshot passed here is the one these
    // steps see.
    s.gate_snapshot = &snap;
    advance_gates(GatePlace::Third, s.switches, *s.gates, dt, &s);
    s.gate_snapshot = nullptr;
}

}  // namespace vesk::app

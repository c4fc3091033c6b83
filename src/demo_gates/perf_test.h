#pragma once
// PERFTEST: 5000 units spawned with the "+1000" control march through the scripted enemy
// base while the simulation's step figures are printed once a second; after 32 s of march the
// measurement is reported. The figures are reported, never judged.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "demo_gates/army_spawn.h"
#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

inline constexpr float PERF_PLAY_AFTER_S = 0.5f;
inline constexpr uint32_t PERF_CLICKS = 5;
inline constexpr float PERF_MOVE_AFTER_S = 2.0f;
inline constexpr float PERF_LINE_EVERY_S = 1.0f;
inline constexpr float PERF_UNCOUNTED_S = 2.0f;  // the march's start-up is left out of the figures
inline constexpr float PERF_MARCH_S = 32.0f;
inline constexpr double PERF_OFFSET_M = 500.0;
inline constexpr double PERF_CAMERA_ALT_M = 700.0;

// The simulation's and the window's figures of this frame.
struct PerfFigures {
    float wfps = 0.0f;
    float tps = 0.0f;
    float step_ms = 0.0f;
    float step_max_ms = 0.0f;
    float snapshot_ms = 0.0f;
    std::array<float, 5> section_ms{};  // roles, anchor, movement, separation, the rest
    uint64_t march = 0;
    uint64_t los = 0;
    uint64_t los_total = 0;
    uint64_t avoid = 0;
    uint64_t clamp = 0;
    uint64_t neighbours = 0;
};

// What the frame shows the gate: the army and the figures; no bus question answers these.
struct PerfView : ArmyView {
    PerfFigures figures;
};

std::string perf_line(float march_s, const PerfFigures& f);
std::string perf_result_line(const PerfGate& g, float wfps);
// The point `metres` from the base along the first tangent of its ground frame (negative: before it).
DVec3 perf_point_by_base(const DVec3& base, double metres);

void perf_step(PerfGate& g, GatePort& port, const PerfView& view, float dt);

}  // namespace vesk::demo_gates

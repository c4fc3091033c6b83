#pragma once
// SHADOWSTRESS: orders thousands of units at the camera focus, raises the camera and, over
// two pictures, keeps the worst frame of the shadow counts; it passes when no shadow was
// dropped, spots were drawn and everything in range got its shadow.

#include <cstdint>
#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {

inline constexpr uint32_t SHADOWSTRESS_BATCH = 1000;

// The frame's shadow counts, as the shadow step left them.
struct ShadowFrame {
    DVec3 focus{0.0, 0.0, 1.0};  // the camera's focus point
    uint64_t units = 0;          // units in the world
    uint32_t spots = 0;          // blob spots accepted
    uint32_t spots_dropped = 0;
    uint32_t map_units = 0;  // shadow-map casters
    uint32_t map_boxes = 0;
    uint32_t map_dropped = 0;
    uint64_t units_in_range = 0;
    uint64_t units_shadowed = 0;
    uint64_t buildings_in_range = 0;
    uint64_t buildings_shadowed = 0;
};

// ⌈count / 1000⌉, at least one.
uint64_t shadowstress_batches(uint64_t count);
// Keeps the frame's (in range, shadowed) pair when more of it misses a shadow than the kept
// one, or as many with more in range.
void keep_worst(uint64_t& kept_in, uint64_t& kept_shadowed, uint64_t in_range, uint64_t shadowed);
void note_shadow_frame(ShadowStress& g, const ShadowFrame& f);
bool shadowstress_ok(const ShadowStress& g);

// `soak` (SHADOWSOAK) keeps the run going after the verdict.
void shadow_stress_step(ShadowStress& g, GatePort& port, const ShadowFrame& frame, float dt, bool soak);

}  // namespace vesk::demo_gates

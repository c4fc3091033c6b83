#pragma once
// BUSTEST: a whole game played through the bus alone (start, a free unit, a headquarters
// placed through the real build ghost, a first-person look around it, deposits on the far side
// of the planet, a thousand units spawned by the HUD button and marched, back to the menu and
// out). HQPERF is the same run that measures the frame rate at the finished headquarters
// instead of its second half.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "demo_gates/camera_aim.h"
#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {

// What the run needs that no bus question answers: the frame's flags, where a ground point
// lies on the screen and the frame's deposit field.
struct BusTestView {
    bool terrain = false;  // the world's ground is loaded
    bool first_person = false;
    bool build_panel_open = false;
    bool hud_collapsed = true;
    // The NDC of the ground under a direction; none behind the camera.
    std::function<std::optional<glm::vec2>(const DVec3&)> project;
    // Deposits of the frame's field within 12 km of ground of a direction, and the field's size.
    std::function<size_t(const DVec3&)> deposits_near;
    size_t deposit_field = 0;
};

// Placement try k: 16 + 8·(k div 8) m from the unit at (k mod 8)·45° of its tangent frame.
DVec3 placement_candidate(const DVec3& unit, uint64_t tries);
// A point on another part of the planet: 5,000 km along the focus' first tangent axis and
// 1,500 km along the second.
DVec3 far_focus(const DVec3& focus);
// 300 m from the focus along its first tangent axis.
DVec3 march_target(const DVec3& focus);
// The final line, by whether the exit press set the quit flag.
std::string bustest_result_line(bool quit);

// The early-frame step; the placement try (step 9) waits for `bustest_placement_step`.
void bustest_step(BusTestGate& g, GatePort& port, const BusTestView& view);
// The placement try, run after the frame's camera update.
void bustest_placement_step(BusTestGate& g, GatePort& port, const BusTestView& view);

}  // namespace vesk::demo_gates

#pragma once
// The hopper and the state's tick, read through a gate port in one question.

#include <cstdint>
#include <optional>
#include <string>

#include "demo_gates/gate_port.h"

namespace vesk::demo_gates {

struct HopperReading {
    uint64_t tick = 0;
    HopperProbe hopper;
};

// None when the state does not parse, has no tick or no own hopper.
std::optional<HopperReading> hopper_of(GatePort& port);

// Rust-like "{:+}" of an f32: the shortest text with its sign always shown.
std::string signed_shortest(float v);

}  // namespace vesk::demo_gates

#pragma once
// What the hopper gates read every frame through their port: the tick with the first hopper,
// and whether a requested picture has reached the disk.

#include <cstdint>
#include <optional>
#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/state_probes.h"

namespace vesk::demo_gates {

struct HopperLook {
    uint64_t tick = 0;
    HopperProbe hopper;
};

// The state's tick and first hopper; none when the answer lacks either.
std::optional<HopperLook> look_hopper(GatePort& port);
// Both the picture and its ".json" description exist.
bool picture_written(GatePort& port, const std::string& path);

}  // namespace vesk::demo_gates

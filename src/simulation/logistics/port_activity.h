#pragma once
// Building port activity: per building, which of its ports and ramp lanes are in
// use, computed on demand by Simulation::port_activity for the snapshot and the AI
// observation. A unit uses a ramp lane when it stands in that ramp's zone (world/gates.h)
// at the kind's horizontal scale (world/kind_scales.h).

#include <cstdint>
#include <span>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {

struct PortActivity {
    uint8_t port_load_active = 0;
    uint8_t port_unload_active = 0;
    uint8_t port_load_transfer_active = 0;
    uint8_t port_unload_transfer_active = 0;
    uint8_t load_lanes = 0;    // bit k: load lane k in use (a Warehouse has four, others one)
    uint8_t unload_lanes = 0;  // same layout on the unload side
    bool operator==(const PortActivity&) const = default;
};

}  // namespace vesk

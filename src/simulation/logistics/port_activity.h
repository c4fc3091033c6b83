#pragma once
// Building port activity: per building, which of its ports and ramp lanes are in
// use, computed on demand by Simulation::port_activity for the snapshot and the AI
// observation. The ramp test belongs to the building meshes (structures::point_on_ramp with
// the kind's horizontal structures::kind_scale), a library that builds on this one;
// the world calls it through an installable probe and uses a small stand-in until one is
// installed.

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

namespace simulation {

// structures::point_on_ramp's shape: bit k when a candidate whose port centre lies within
// 1 m of the building stands on ramp k of the kind.
using RampProbe = uint8_t (*)(BuildingKind kind, const DVec3& normal, const DVec3& heading, double scale_h,
                              std::span<const PortCandidate> candidates);
// The kind's horizontal model scale (structures::kind_scale(kind).horizontal).
using KindScaleProbe = double (*)(BuildingKind kind);

// Installs the meshes' ramp test and scale (null restores the stand-in). Call once at start-up,
// before any simulation thread reads it.
void set_ramp_probe(RampProbe probe, KindScaleProbe scale);

// The stand-in: each candidate is matched to a ramp with Building::nearest_port (scale 1) and
// counts when it stands within the kind's radius + 10 m of the building centre.
uint8_t stand_in_point_on_ramp(BuildingKind kind, const DVec3& normal, const DVec3& heading, double scale_h,
                               std::span<const PortCandidate> candidates);

}  // namespace simulation
}  // namespace vesk

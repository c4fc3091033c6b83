#pragma once
// Gate tests around one building: which ramp (gate) a point is in, which gates units stand
// in, and which gates units visiting the building's ports are using. A gate's index is its
// ramp's index in the kind's ramp list; a gate mask has bit i for gate i.

#include <cstdint>
#include <optional>
#include <span>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk::gates {

// One unit's use of a port: current position, the port building's target point, the side
// (0 front, else back) and the port's lateral offset in metres.
using PortVisit = PortCandidate;

// Gate tests look only at points this close to the building (ground distance, m).
inline constexpr double GATE_RANGE_M = 40.0;

// The first ramp within 3 m along of its anchor and inside its half width.
std::optional<size_t> gate_at(BuildingKind kind, const DVec3& normal, const DVec3& heading, double scale_h,
                              const DVec3& point);

// Bit i when some position lies in ramp i's zone (7 m in, 10 m out, 1.2 m beyond the half width).
uint8_t occupied_gates(BuildingKind kind, const DVec3& normal, const DVec3& heading, double scale_h,
                       std::span<const DVec3> positions);

// Bit i when a visit of this building (target within 1 m) stands in the zone of the ramp its
// port maps to (Building::nearest_port).
uint8_t point_on_ramp(BuildingKind kind, const DVec3& normal, const DVec3& heading, double scale_h,
                      std::span<const PortVisit> visits);

}  // namespace vesk::gates

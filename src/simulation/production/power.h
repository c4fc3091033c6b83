#pragma once
// Power allocation and plant lookups of the derived-state refresh, and the gate
// and rally points of a building (the same pure rule as the application's lib::building_frame, which the
// simulation library cannot reach, so the world keeps this copy).

#include <cstdint>
#include <span>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk::objects {

// One building's share of a side's power budget.
struct PowerRecord {
    float supply = 0.0f;
    float demand = 0.0f;
    uint8_t priority = 0;
};

// One flag per record, 1 = powered. Consumers (demand > 0) are served by priority descending,
// then index ascending, from the total supply + 0.001; one that does not fit is skipped so a
// later, smaller one may still fit. Records without demand stay powered.
std::vector<uint8_t> allocate_power(std::span<const PowerRecord> records);

// True when an Operational FuelPlant of this side (faction byte 0 = side 0, any other = side 1)
// has its centre at a chord distance below `chord` (unit-sphere units) from the point.
bool fuel_plant_near(std::span<const Building> buildings, uint8_t side, const DVec3& point, double chord);

// The application's build confirmation passes this chord (250 m) for a LandingPad.
inline constexpr double PAD_FUEL_PLANT_CHORD = 7.37571913261543e-5;

struct GateRally {
    DVec3 gate;
    DVec3 rally;
};

// With n the normal, h the heading projected into the tangent plane at n (its east and north
// components, renormalised; east when it has none) and r the kind's radius: gate =
// normalise(n + (r + 2)/R·h); rally = the building's rally when set (normalised), else
// normalise(n + (r + 12)/R·h).
GateRally building_frame(const Building& b);

}  // namespace vesk::objects

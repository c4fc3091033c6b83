#pragma once
// Power allocation of the derived-state refresh. (A building's gate and rally points are
// world/building_frame.h; the fuel-plant lookup is a site rule, simulation/site_rules.h.)

#include <cstdint>
#include <span>
#include <vector>

#include "geo/sphere.h"
#include "simulation/site_rules.h"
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



}  // namespace vesk::objects

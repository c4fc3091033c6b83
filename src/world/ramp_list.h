#pragma once
// A kind's ramps in ramp (= gate) order, read from the world's one ramp table.

#include <span>

#include "world/records.h"

namespace vesk::gates {

// Empty for a Reactor; Electrolyzer and Sabatier share one list.
std::span<const BuildingRamp> ramp_list(BuildingKind kind);

}  // namespace vesk::gates

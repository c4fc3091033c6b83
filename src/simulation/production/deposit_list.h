#pragma once
// Regrowth of dug-out deposits. The list operations themselves (set_deposits, regen_deposits,
// regrow_deposits, ensure_deposit_at, gather_order) are members of the Simulation.

#include <cstdint>

#include "simulation/simulation.h"

namespace vesk::simulation {

// Regrowth per tick in single precision: 0.8 per second over 30 ticks.
inline constexpr float REGROWTH_PER_SECOND = 0.8f;
inline constexpr float TICK_SECONDS_F32 = 0.033333335f;

// The amount of a deposit whose cell was dug to entry.amount at entry.tick, at `tick`:
// grows 0.8 a second (not at all when the entry lies in the future), kept within 0..max.
float regrown_amount(const DepletedCell& entry, uint64_t tick, float max);

}  // namespace vesk::simulation

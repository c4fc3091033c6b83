#pragma once
// Keeps each side's regolith, metal and water totals equal to what its colony stores hold.

#include <cstddef>

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// One synchronisation pass for one side (0 or 1). A side without Operational MainBase or
// Warehouse buildings is left alone.
void sync_side_stores(Simulation& sim, size_t side);

// Both sides in order.
void sync_stores(Simulation& sim);

}  // namespace vesk::simulation

// Deposits regrow after digging: every tick each deposit's amount follows from the amount and
// tick its cell was last dug at, and a cell that has grown full again is forgotten.

#include <vector>

#include "core/numeric.h"
#include "simulation/production/deposit_list.h"

namespace vesk {

namespace simulation {

float regrown_amount(const DepletedCell& entry, uint64_t tick, float max) {
    const uint64_t elapsed = tick >= entry.tick ? tick - entry.tick : 0;
    const float value = static_cast<float>(elapsed) * REGROWTH_PER_SECOND * TICK_SECONDS_F32 + entry.amount;
    return nmin(nmax(value, 0.0f), max);
}

}  // namespace simulation

void Simulation::regrow_deposits() {
    if (depleted_cells.empty()) {
        for (Deposit& d : deposits) d.amount = d.max;
        return;
    }
    std::vector<Cell> full;
    for (Deposit& d : deposits) {
        const auto it = depleted_cells.find(d.cell);
        if (it == depleted_cells.end()) {
            d.amount = d.max;
            continue;
        }
        d.amount = simulation::regrown_amount(it->second, tick, d.max);
        if (d.amount >= d.max - 0.001f) full.push_back(d.cell);
    }
    for (const Cell& c : full) depleted_cells.erase(c);
}

}  // namespace vesk

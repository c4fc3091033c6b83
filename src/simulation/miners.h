#pragma once
// The miners' drive: every unit with a deposit task moves one tick through its cycle of
// walking, digging or loading at an extractor, queueing at a colony port and unloading.

#include <cstddef>

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// Regolith (or ice) dug by one unit in one step of 1/30 s: 15 kg per second.
inline constexpr float DIG_PER_STEP = 15.0f / 30.0f;

// One tick of unit u's deposit task (nothing for a unit without one).
void drive_miner(Simulation& sim, size_t u);

// Every live unit with a deposit task, in index order.
void drive_miners(Simulation& sim);

}  // namespace vesk::simulation

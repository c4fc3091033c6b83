#pragma once
// The miners' drive: every unit with a deposit task moves one tick through its cycle of
// walking, digging or loading at an extractor, queueing at a colony port and unloading.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "world/records.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// Regolith (or ice) dug by one unit: 15 kg per second of the step.
inline constexpr float DIG_KG_PER_S = 15.0f;

// The position of deposit d in the side's extractor list when an extractor building works it
// (its first occurrence, with a building entry at that position), else none.
std::optional<size_t> extractor_slot(const FactionState& side, int32_t d);

// One tick of unit u's deposit task (nothing for a unit without one); dt is the step's length.
void drive_miner(Simulation& sim, size_t u, float dt);

// Every live unit with a deposit task, in index order.
void drive_miners(Simulation& sim, float dt);

}  // namespace vesk::simulation

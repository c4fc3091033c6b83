#pragma once
// A 64-bit hash of a world's whole state (every unit column, the records, the side tables,
// the obstacle lists, the generators, the AI commanders' persistent parts and timers), for
// determinism checks: two worlds that should be identical must hash equal.

#include <cstdint>

namespace vesk {

struct Simulation;

uint64_t state_hash(const Simulation& sim);

}  // namespace vesk

#pragma once
// Lines and pictures a gate gives every so many ticks of the world. A frame sees the world only
// every few ticks on a slow machine, and the same tick twice on a fast one, so a check for the
// exact tick loses some and repeats others: each comes instead once, in the first frame at or
// past its multiple.

#include <cstdint>
#include <optional>

namespace vesk::demo_gates {

// True in the first frame at or past the next multiple of `every` after the last one marked,
// and in the gate's first frame (nothing marked yet); `marked` then holds the tick's multiple.
// A frame that steps over several multiples gives one.
inline bool tick_mark_due(std::optional<uint64_t>& marked, uint64_t tick, uint64_t every) {
    const uint64_t multiple = tick / every;
    if (marked && multiple <= *marked) return false;
    marked = multiple;
    return true;
}

}  // namespace vesk::demo_gates

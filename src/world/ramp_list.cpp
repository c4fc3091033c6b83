/*
 * Wraps the pointer and count from ramps() in a non-owning span.
 */
#include "world/ramp_list.h"

namespace vesk::gates {

std::span<const BuildingRamp> ramp_list(BuildingKind kind) {
    auto [first, count] = ramps(kind);
    if (first == nullptr) return {};
    return {first, count};
}

}  // namespace vesk::gates

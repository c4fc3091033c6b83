#pragma once
// The state answer of a seeded full colony as the hopper-flight gates see it: the colony of
// `colony_state` with both sides' buildings counted and a positive power balance of 200.

#include "colony_state.h"

namespace vesk::demo_gates::testing {

inline Json seeded_colony_state(uint64_t tick, uint8_t faction = 0) {
    Json s = colony_state(tick, faction);
    s["buildings"] = 18;
    s["energy"] = 200;
    s["metal"] = 2000;
    s["regolith"] = 2000;
    s["power_balance"] = 200;
    return s;
}

inline Json& own_hopper(Json& state) { return hopper_of(state); }

}  // namespace vesk::demo_gates::testing

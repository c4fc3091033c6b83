/*
 * Answers a gate's hopper question from a single state reply, so the tick and the hopper belong to
 * the same moment.
 */
#include "demo_gates/port_hopper.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/numeric.h"

namespace vesk::demo_gates {

std::optional<HopperReading> hopper_of(GatePort& port) {
    const auto state = state_of(port);
    if (!state) return std::nullopt;
    const auto tick = unsigned_of(field(*state, "tick"));
    auto hopper = HopperProbe::from_state(*state);
    if (!tick || !hopper) return std::nullopt;
    return HopperReading{*tick, *hopper};
}

// The sign bit decides, so -0.0 gets no plus.
std::string signed_shortest(float v) { return fmt::format("{}{}", std::signbit(v) ? "" : "+", shortest(v)); }

}  // namespace vesk::demo_gates

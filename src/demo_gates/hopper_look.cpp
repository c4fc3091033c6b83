/*
 * Takes the hopper's tick and record from a single state answer, so the two belong to the same
 * moment, and counts a picture as written only with its JSON companion.
 */
#include "demo_gates/hopper_look.h"
#include <nlohmann/json.hpp>

namespace vesk::demo_gates {

std::optional<HopperLook> look_hopper(GatePort& port) {
    const auto state = state_of(port);
    if (!state) return std::nullopt;
    const auto tick = unsigned_of(field(*state, "tick"));
    if (!tick) return std::nullopt;
    auto hopper = HopperProbe::from_state(*state);
    if (!hopper) return std::nullopt;
    return HopperLook{*tick, *hopper};
}

bool picture_written(GatePort& port, const std::string& path) {
    return port.file_exists(path) && port.file_exists(path + ".json");
}

}  // namespace vesk::demo_gates

#pragma once
// A side's CONNECT/1 state from the newest snapshot: its units, buildings, hoppers, the eight
// nearest deposits and its newest refusal. In match mode the other side is seen only in the
// area-of-interest cells around the own units and buildings (cell sets, so the cost grows with
// the number of own cells, not with pairs of units); outside it the side's own units are
// always listed and the other side's are those the player's camera shows.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "connector/connector_state.h"
#include "simulation/snapshot.h"

namespace vesk::connector {

inline constexpr uint8_t FOG_LEVEL = 15;
inline constexpr double FOG_RADIUS_M = 700.0;
inline constexpr size_t MAX_PORT_DEPOSITS = 8;

struct PortView {
    uint8_t side = 0;         // F: the side the port acts and reports for
    bool match_flag = false;  // fog of war
    DVec3 camera_focus{0.0, 1.0, 0.0};
    double camera_distance = 0.0;
    // The side's newest refusal from the executor (tick, text).
    std::optional<std::pair<uint64_t, std::string>> last_refusal{};
};

ConnectorState build_port_state(const WorldSnapshot& snapshot, const PortView& view);

}  // namespace vesk::connector

#pragma once
// What the frame keeps beside each of its `Building` records: the port flags and lane masks
// of the snapshot entry (the record type has no place for them) and the opening fractions of
// gates and warehouse ports that only the renderers use, advanced by the frame's dt.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "simulation/snapshot.h"
#include "world/records.h"

namespace vesk::app {

inline constexpr float GATE_OPEN_RATE = 3.8f;   // fraction per second
inline constexpr float GATE_CLOSE_RATE = 2.2f;
inline constexpr float FACTORY_PULSE_SECS = 1.1f;

struct BuildingAnim {
    BuildingKind kind = BuildingKind::MainBase;  // of the record the values belong to
    uint8_t faction = 0;
    uint8_t port_load_active = 0;
    uint8_t port_unload_active = 0;
    uint8_t load_port_mask = 0;
    uint8_t unload_port_mask = 0;
    std::array<float, 4> load_port_open{};
    std::array<float, 4> unload_port_open{};
    float gate_open = 0.0f;
    float gate_pulse = 0.0f;
    float gate2_open = 0.0f;
};

// Rebuilds both lists from the snapshot's buildings; record i keeps the five animation values
// of the old record i when that one has the same kind and faction, else they start at 0.
void rebuild_frame_buildings(std::span<const SnapshotBuilding> entries, std::vector<Building>& buildings,
                             std::vector<BuildingAnim>& anims);

// Advances every record's gates and ports by dt. `tessarin_seen` keeps each side's count of
// tessarin built; a side that built more restarts the gate pulse of its operational factories.
void animate_buildings(std::span<const Building> buildings, std::span<BuildingAnim> anims, float dt,
                       const std::array<uint32_t, 2>& tessarin_built, std::array<uint32_t, 2>& tessarin_seen);

}  // namespace vesk::app

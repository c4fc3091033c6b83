#pragma once
// What a savegame holds of a running world: plain copies of the units, buildings, hoppers,
// both sides' persistent economy values, the regrowth records of mined deposit cells and the
// built-in AI commanders' persistent parts, plus the save's name and the values the save
// request brings along. Everything else is rebuilt after loading.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {

// One live unit; its position in SaveState::units is its unit number after loading.
struct SavedUnit {
    DVec3 normal{0.0, 1.0, 0.0};
    DVec3 heading{0.0, 0.0, 1.0};
    float health = 0.0f;
    float anim_phase = 0.0f;
    uint32_t home_colony = 0;
    float load = 0.0f;
    int32_t workshop_shift = -1;
    int32_t job_target = -1;
    int32_t gather_deposit = -1;
    int32_t build_site = -1;
    int32_t fuel_slot = -1;
    int32_t isru_from = -1;
    int32_t isru_to = -1;
    uint8_t faction = 0;
    uint8_t load_kind = 0;
    uint8_t job_kind = 0;
    uint8_t isru_substance = 0;
    uint8_t load_full = 0;
    bool operator==(const SavedUnit&) const = default;
};

struct SavedBuilding {
    std::optional<DVec3> rally;
    DVec3 normal{0.0, 1.0, 0.0};
    DVec3 heading{0.0, 0.0, 1.0};
    // Below 1 (at most 0.999) under construction, 1.0 when operational.
    float progress = 1.0f;
    float health = 0.0f;
    uint32_t carriers = 0;
    float store = 0.0f;
    float store2 = 0.0f;
    float feed_a = 0.0f;
    float feed_b = 0.0f;
    uint32_t colony_id = 0;
    uint32_t queue = 0;
    uint8_t enabled = 1;
    uint8_t kind = static_cast<uint8_t>(BuildingKind::MainBase);  // BuildingKind value
    uint8_t faction = 0;
    bool operator==(const SavedBuilding&) const = default;
};

struct SavedFaction {
    // (workshop_regolith[i], workshop_metal[i]) for i below the shorter list.
    std::vector<std::pair<float, float>> workshop_stocks;
    DVec3 order_gate{0.0, 1.0, 0.0};
    DVec3 order_rally{0.0, 1.0, 0.0};
    float metal = 0.0f;
    float regolith = 0.0f;
    float water = 0.0f;
    float factory_metal = 0.0f;
    uint32_t factory_queue = 0;
    float factory_progress = 0.0f;
    uint32_t spawn_count = 0;
    uint8_t regolith_supply = 0;
    uint8_t order_spread = 0;
    bool operator==(const SavedFaction&) const = default;
};

// A mined deposit cell: the amount left when it was recorded and the tick of that record.
struct MinedCell {
    std::pair<int32_t, int32_t> cell{0, 0};
    float amount = 0.0f;
    uint64_t tick = 0;
    bool operator==(const MinedCell&) const = default;
};

struct SavedHopper {
    std::vector<uint32_t> passengers;  // saved unit numbers
    DVec3 normal{0.0, 1.0, 0.0};
    double alt_m = 0.0;
    DVec3 flight_origin{0.0, 1.0, 0.0};
    DVec3 flight_target{0.0, 1.0, 0.0};
    double flight_elapsed_s = 0.0;
    double flight_duration_s = 0.0;
    DVec3 heading{0.0, 0.0, 1.0};
    double pitch = 0.0;
    DVec3 velocity{0.0, 0.0, 0.0};
    double wreck_time_s = 0.0;
    float fuel_kg = HOPPER_FULL_TANK_KG;
    float refuel_kg_s = 0.0f;
    float throttle = 0.0f;
    uint8_t autoland = 0;
    uint8_t faction = 0;
    uint8_t state = static_cast<uint8_t>(HopperState::Parked);  // HopperState value, unchecked
    bool operator==(const SavedHopper&) const = default;
};

struct SavedAiColony {
    std::array<DVec3, 2> points{};
    uint64_t data = 0;
    uint8_t marker = 0;
    bool operator==(const SavedAiColony&) const = default;
};

// The persistent part of a built-in AI commander.
struct SavedAiCommander {
    std::optional<uint64_t> head;
    std::vector<SavedAiColony> colonies;
    uint64_t rng_state = 0;
    std::array<DVec3, 3> home_points{};
    float temper = 1.15f;
    uint32_t colony_cursor = 0;
    uint8_t flag = 0;
    bool operator==(const SavedAiCommander&) const = default;
};

// What the save request adds beside the name: the world's start parameters, the wall-clock
// time of the save and the main camera's pose at the request.
struct SaveRequestData {
    uint64_t world_seed = 0;
    uint8_t pack_terrain = 0;
    DVec3 site{0.0, 1.0, 0.0};
    uint64_t saved_at = 0;  // Unix seconds, UTC
    DVec3 camera_focus{0.0, 1.0, 0.0};
    double camera_distance = 0.0;  // metres
    bool operator==(const SaveRequestData&) const = default;
};

struct SaveState {
    std::array<std::optional<SavedAiCommander>, 2> ai_commanders;  // index = side
    std::vector<SavedUnit> units;
    std::vector<SavedBuilding> buildings;
    std::array<SavedFaction, 2> factions;
    std::vector<MinedCell> depleted_cells;  // sorted by cell
    // Absent only in saves from before hoppers existed.
    std::optional<std::vector<SavedHopper>> hoppers;
    std::optional<std::vector<uint8_t>> aboard;     // one per saved unit
    std::optional<std::vector<int32_t>> tow_hopper;  // one per saved unit, -1 = none
    uint64_t tick = 0;
    uint8_t war = 0;
    std::string name;
    SaveRequestData request_data;
    bool operator==(const SaveState&) const = default;
};

// A savegame file holds exactly one SaveState with its name and request values.
using SaveFile = SaveState;

}  // namespace vesk

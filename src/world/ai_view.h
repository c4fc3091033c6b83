/*
 * Defines plain value records that together describe what one side can observe at one tick.
 * AiWorldView is the root and holds the other records by value, in vectors and optionals, so a
 * copy of it stands on its own. Equality is memberwise throughout, which means a new field joins
 * the comparison by itself and its type must support it.
 */
#pragma once
// The camera-limited observation a commander is shown of the world: records only.
// Simulation::ai_screen, which builds it, comes with the AI observation.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"
#include "world/units.h"

namespace vesk {

struct AiCameraView {
    DVec3 focus{0.0, 1.0, 0.0};
    DVec3 target{0.0, 1.0, 0.0};
    double altitude_m = 0.0;
    double target_altitude_m = 0.0;
    double radius_m = 0.0;  // ground radius the camera sees
    // Empty means no such tick is recorded, which keeps tick 0 usable as a real value.
    std::optional<uint64_t> settled_since_tick;
    bool operator==(const AiCameraView&) const = default;
};

// The default normal and heading are perpendicular unit vectors, so an unfilled record still has a
// valid facing.
struct AiVisibleUnit {
    uint32_t id = 0;
    uint8_t faction = 0;
    DVec3 normal{0.0, 1.0, 0.0};
    DVec3 heading{0.0, 0.0, 1.0};
    uint8_t state = 0;
    float health = 0.0f;
    UnitActivity role = UnitActivity::Free;
    bool operator==(const AiVisibleUnit&) const = default;
};

struct AiVisibleBuilding {
    uint64_t index = 0;
    BuildingKind kind = BuildingKind::MainBase;
    uint8_t faction = 0;
    DVec3 normal{0.0, 1.0, 0.0};
    BuildingState state;
    float health = 0.0f;
    // Starts at zero, so a health fraction can only be formed once this has been filled in.
    float max_health = 0.0f;
    bool powered = false;
    bool enabled = false;
    uint32_t carriers = 0;
    bool port_load_active = false;
    bool port_unload_active = false;
    bool port_load_transfer_active = false;
    bool port_unload_transfer_active = false;
    float store_frac = -1.0f;  // −1 for kinds without a store
    bool operator==(const AiVisibleBuilding&) const = default;
};

struct AiVisibleDeposit {
    std::pair<int32_t, int32_t> cell{0, 0};
    DVec3 normal{0.0, 1.0, 0.0};
    double radius_m = 0.0;
    DepositKind kind = DepositKind::Regolith;
    float amount = 0.0f;
    float max = 0.0f;
    bool buildable = false;
    bool operator==(const AiVisibleDeposit&) const = default;
};

struct AiVisibleHopper {
    uint8_t faction = 0;
    DVec3 normal{0.0, 1.0, 0.0};
    double alt_m = 0.0;
    uint8_t state = 0;  // HopperState value
    float fuel_kg = 0.0f;
    float refuel_kg_s = 0.0f;
    uint32_t passengers = 0;
    float eta_s = 0.0f;
    // Optional because index 0 is a valid pad and could not also stand for none.
    std::optional<uint64_t> pad_idx;
    bool operator==(const AiVisibleHopper&) const = default;
};

// The tick and text of a side's last refused building placement.
struct BuildDeny {
    // Takes part in equality, so the same refusal text at two different ticks counts as two
    // different refusals.
    uint64_t tick = 0;
    std::string text;
    bool operator==(const BuildDeny&) const = default;
};

// Comparing two views includes the tick and the order of each list: the same units listed as A, B
// and as B, A make the views unequal.
struct AiWorldView {
    uint64_t tick = 0;
    uint8_t faction = 0;
    AiCameraView camera;
    Resources resources;
    float regolith_capacity = 0.0f;
    float power_balance = 0.0f;
    uint32_t tessarin_built = 0;
    uint32_t tessarin_alive = 0;
    uint32_t spawn_queue = 0;
    bool war_mode = false;
    std::optional<BuildDeny> build_deny;
    std::vector<AiVisibleUnit> units;
    std::vector<AiVisibleUnit> own_far;
    std::vector<AiVisibleBuilding> buildings;
    std::vector<AiVisibleDeposit> deposits;
    std::vector<AiVisibleHopper> hoppers;
    bool operator==(const AiWorldView&) const = default;
};

}  // namespace vesk

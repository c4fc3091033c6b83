#pragma once
// WorldSnapshot: the copy of the world that everything outside the simulation reads
// (renderers, HUD, bus queries, self-tests). A plain value: every list is its own copy and
// only the read-only terrain is shared. Built by Simulation::snapshot from simulation state
// alone; building one never changes the world.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "geo/sphere.h"
#include "world/ai_view.h"
#include "world/records.h"
#include "simulation/verdicts.h"
#include "terrain/terrain.h"

namespace vesk {

struct SnapshotBuilding {
    std::optional<DVec3> rally;
    BuildingState state;
    DVec3 normal{0.0, 1.0, 0.0};
    DVec3 heading{0.0, 0.0, 1.0};
    float health = 0.0f;
    float store = 0.0f;
    float store2 = 0.0f;
    float feed_a = 0.0f;  // a workshop's regolith for a Fabricator that is one
    float feed_b = 0.0f;  // a workshop's metal for a Fabricator that is one
    uint32_t carriers = 0;
    float production = -1.0f;  // production or fill fraction 0..1, −1 for none
    uint32_t queue = 0;
    uint8_t powered = 0;
    uint8_t enabled = 0;
    uint8_t port_load_active = 0;
    uint8_t port_unload_active = 0;
    uint8_t port_load_transfer_active = 0;
    uint8_t port_unload_transfer_active = 0;
    BuildingKind kind = BuildingKind::MainBase;
    uint8_t faction = 0;
    uint8_t load_lanes = 0;
    uint8_t unload_lanes = 0;
    bool operator==(const SnapshotBuilding&) const = default;
};

struct SnapshotHopper {
    DVec3 normal{0.0, 1.0, 0.0};
    double alt_m = 0.0;
    DVec3 heading{0.0, 0.0, 1.0};
    DVec3 flight_target{0.0, 1.0, 0.0};
    DVec3 nose{0.0, 1.0, 0.0};
    double wreck_time_s = 0.0;
    float fuel_kg = 0.0f;
    float refuel_kg_s = 0.0f;
    uint32_t passengers = 0;
    float eta_s = 0.0f;  // flight time left, at least 0
    float pitch = 0.0f;
    float throttle = 0.0f;
    float speed = 0.0f;  // m/s
    float climb = 0.0f;  // m/s, positive upward
    float roll = 0.0f;
    float rcs = 0.0f;
    float legs = 0.0f;
    uint8_t faction = 0;
    HopperState state = HopperState::Parked;
    bool operator==(const SnapshotHopper&) const = default;
};

// The line of a group move or of a manual gather order.
struct OrderLine {
    std::vector<DVec3> points;  // at least two
    DVec3 anchor{0.0, 1.0, 0.0};  // the group's target or the deposit's centre
    uint8_t faction = 0;          // side of the line's first unit
    std::optional<uint32_t> dashes;  // only for lines of 1000 m or more
    uint32_t status = 0;       // 1 while a group walks it; gather lines 0
    uint32_t remaining_s = 0;  // a walking group's time to the end of its line at walking speed
    bool operator==(const OrderLine&) const = default;
};

// The first selected live unit.
struct FocusUnit {
    uint32_t index = 0;
    uint8_t state = 0;  // the world's value
    uint32_t group = 0;
    int32_t gather_deposit = -1;
    int32_t workshop_shift = -1;
    int32_t build_site = -1;
    float distance_m = 0.0f;  // to its move target
    bool operator==(const FocusUnit&) const = default;
};

struct SnapshotSide {
    Resources resources;
    float power_balance = 0.0f;
    uint32_t tessarin_built = 0;
    uint32_t spawn_queue = 0;  // side queue plus its factories' queues (wrapping)
    float factory_metal = 0.0f;
    bool operator==(const SnapshotSide&) const = default;
};

inline constexpr size_t MAX_FIRE_PAIRS = 1500;

struct WorldSnapshot {
    // Per unit (dead units included).
    std::vector<DVec3> normal;
    std::vector<DVec3> heading;
    std::vector<uint8_t> faction;
    std::vector<uint8_t> state;  // 3 also for units aboard a hopper
    std::vector<float> health;
    std::vector<uint8_t> selected;
    std::vector<float> anim_phase;
    std::vector<float> anim_speed;
    std::vector<uint8_t> targeted;
    std::vector<double> ground_height;  // metres; 0 for dead units
    std::vector<Circle> pre_obstacles;
    std::vector<Circle> obstacles;  // every circle units steer around, as the world lists them
    TerrainRef terrain;
    std::array<std::vector<uint8_t>, 2> build_site_ready;
    std::vector<SnapshotBuilding> buildings;
    std::vector<SnapshotHopper> hoppers;
    uint8_t war = 0;
    std::array<std::optional<AiWorldView>, 2> ai_views;
    std::vector<uint8_t> unit_site_flags;
    std::vector<uint8_t> load_marks;  // 0 none, 1 regolith, 2 metal, 3 water, fuel and ISRU substances
    std::vector<uint8_t> port_busy;
    std::vector<OrderLine> order_lines;  // group moves, then manual gather orders
    std::vector<Deposit> deposits;
    std::vector<float> avatar_pitch;
    std::vector<std::pair<uint32_t, uint32_t>> fire_pairs;  // shooter, target; at most 1500
    std::vector<uint8_t> ustatus;
    std::optional<FocusUnit> focus_unit;
    std::array<std::optional<PlacementRefusal>, 2> placement_refusals;
    std::array<uint64_t, 2> alive{};  // world state ≠ 3; aboard units count
    uint64_t selected_count = 0;
    uint64_t tick = 0;
    std::optional<MatchVerdict> verdict;
    std::array<SnapshotSide, 2> sides;
    uint64_t deposits_version = 0;
    uint64_t gatherer_count = 0;
    uint64_t carrier_count = 0;
    std::array<uint32_t, 2> abandoned_tasks{};
    std::array<uint64_t, 8> last_stats{};
    std::array<float, 12> timings_ms{};
    uint32_t enemy_alive = 0;
    uint32_t enemy_cap = 0;
    float next_wave_s = -1.0f;
};

namespace simulation {

// The enemy wave cap shown at this tick: min(6 + 4·⌊tick / 3600⌋, 40) while the enemy AI is
// on, else 0.
uint32_t enemy_wave_cap(uint64_t tick, uint8_t enemy_ai_on);
// Seconds until the next attack phase (0 while one is under way), −1 while the enemy AI is off.
float next_wave_seconds(uint64_t tick, uint8_t enemy_ai_on);

}  // namespace simulation
}  // namespace vesk

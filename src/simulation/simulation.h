#pragma once
// The whole world as one value: the unit table, buildings, hoppers, deposits,
// both sides' economies and AI state, the obstacle lists, caches, the random generator, the
// tick counter and the match verdict, with the operations that create a world and set up its
// sides. The step (Simulation::tick) and the commands (Simulation::apply) come later and own
// the value once a game runs; everything here runs on the one thread that owns it.
//
// Sources, by concern: simulation.cpp (state and creation), simulation_units.cpp (spawning
// and the unit operations), simulation_sites.cpp (landing sites and side set-ups),
// deposits.cpp (procedural deposits, cell buildability, placement rules).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "ai_commander/ai_commander.h"
#include "flowfield/flow_field.h"
#include "geo/sphere.h"
#include "simulation/ai_view.h"
#include "simulation/records.h"
#include "simulation/units.h"
#include "spatial/cluster_grid.h"
#include "terrain/terrain.h"
#include "vesk_layers/masks.h"

namespace vesk {

// Tuning values of a new world, written exactly as given, never recomputed.
inline constexpr double WALK_SPEED = 1.475143826523086e-6;            // rad/s (5 m/s)
inline constexpr double TURN_RATE = 18.0;                             // rad/s
inline constexpr double WEAPON_RANGE_SQ = 1.2534044019418941e-11;     // (12 m)² as a squared chord
inline constexpr double ARRIVE_TOLERANCE_SQ = 4.2650566455011624e-14;  // (0.7 m)² as a squared chord
inline constexpr double UNIT_RADIUS = 2.655258887741555e-7;           // rad (0.9 m)
inline constexpr float SHOT_DAMAGE = 34.0f;
inline constexpr float SHOT_COOLDOWN_S = 0.18f;
inline constexpr uint64_t DEFAULT_MATCH_LIMIT_TICKS = 36000;
// rng_state of a new world: seed xor this.
inline constexpr uint64_t WORLD_RNG_XOR = 0xc19cb9676d7ee262ULL;

struct MatchVerdict {
    uint64_t tick = 0;
    uint32_t alive0 = 0;
    uint32_t alive1 = 0;
    bool operator==(const MatchVerdict&) const = default;
};

// A side's AI look camera.
struct AiLookCamera {
    std::optional<uint64_t> settled_since_tick;
    DVec3 focus{0.0, 1.0, 0.0};
    DVec3 target{0.0, 1.0, 0.0};
    double altitude_m = 0.0;
    double target_altitude_m = 0.0;
    bool operator==(const AiLookCamera&) const = default;
};

// The last refused PlaceBuilding of a side and its message.
struct PlacementRefusal {
    uint64_t tick = 0;
    std::string text;
    bool operator==(const PlacementRefusal&) const = default;
};

// Deposits generated for a side's last observation.
struct AiDepositCache {
    DVec3 focus{0.0, 1.0, 0.0};
    double radius_m = 0.0;
    std::optional<std::vector<Deposit>> deposits;
    bool operator==(const AiDepositCache&) const = default;
};

// A deposit cell regrowing after depletion: the amount left at the last digging and its tick.
struct DepletedCell {
    float amount = 0.0f;
    uint64_t tick = 0;
    bool operator==(const DepletedCell&) const = default;
};

using Cell = std::pair<int32_t, int32_t>;
struct CellHash {
    size_t operator()(const Cell& c) const noexcept {
        const uint64_t k = (static_cast<uint64_t>(static_cast<uint32_t>(c.first)) << 32) |
                           static_cast<uint32_t>(c.second);
        return static_cast<size_t>((k ^ (k >> 29)) * 0xbf58476d1ce4e5b9ULL);
    }
};

// The world's terrain-mask sampler: the source and the level its samples are read at.
struct MaskSampler {
    vesk_layers::MaskSourceRef source;
    uint8_t level = 0;
};

// Resource codes of the colony store operations.
inline constexpr uint8_t RESOURCE_REGOLITH = 0;
inline constexpr uint8_t RESOURCE_METAL = 1;
inline constexpr uint8_t RESOURCE_WATER = 2;

struct Simulation {
    // --- Time, randomness and the match ---
    uint64_t tick = 0;
    uint64_t seed = 0;
    uint64_t rng_state = 0;
    uint64_t match_limit_ticks = DEFAULT_MATCH_LIMIT_TICKS;
    std::optional<MatchVerdict> verdict;
    uint8_t match_mode = 0;
    uint8_t both_sides_had_units = 0;
    uint8_t war = 0;
    uint8_t second_side_active = 0;

    // --- Units and movement ---
    UnitColumns units;
    std::vector<ClusterGrid> cluster_grids;
    std::vector<uint32_t> neighbour_buffer;
    std::unordered_map<uint32_t, FlowField> flow_fields;  // never iterated where order matters
    std::map<uint32_t, std::vector<DVec3>> group_paths;
    std::map<uint32_t, double> group_progress;
    uint32_t next_group_id = 1;
    double walk_speed = WALK_SPEED;
    double turn_rate = TURN_RATE;
    double weapon_range_sq = WEAPON_RANGE_SQ;
    double arrive_tolerance_sq = ARRIVE_TOLERANCE_SQ;
    double unit_radius = UNIT_RADIUS;
    float shot_damage = SHOT_DAMAGE;
    float shot_cooldown_s = SHOT_COOLDOWN_S;
    uint8_t no_flow = 0;

    // --- World objects ---
    std::vector<Building> buildings;
    std::vector<float> building_damage;  // parallel to buildings
    std::vector<Hopper> hoppers;
    std::vector<Deposit> deposits;
    uint64_t deposits_version = 0;
    std::unordered_map<Cell, DepletedCell, CellHash> depleted_cells;
    std::unordered_map<Cell, float, CellHash> buildability_cache;
    std::vector<Circle> pre_obstacles;
    std::vector<Circle> command_obstacles;
    std::vector<Circle> post_obstacles;
    std::vector<Circle> obstacles;  // pre, then command, then post
    std::vector<Circle> deposit_obstacles;
    uint8_t deposit_obstacles_fixed = 0;
    std::optional<uint64_t> rock_seed;  // rocks exist only while set (rocks_on)
    TerrainRef terrain;
    std::optional<MaskSampler> mask_source;
    std::vector<Port> ports;
    PortRanges port_ranges;
    std::vector<uint16_t> port_counts;
    std::vector<uint8_t> port_lane_busy;
    std::vector<std::vector<DVec3>> port_lane_points;
    std::array<float, 3> isru_totals{};  // H2, CH4, propellant
    uint32_t next_colony_id = 0;

    // --- Per side (index = side) ---
    std::array<FactionState, 2> factions;
    std::array<DVec3, 2> home_sites{};
    std::array<uint8_t, 2> aggressive_stance{1, 1};
    std::array<std::optional<PlacementRefusal>, 2> placement_refusals;
    std::array<AiLookCamera, 2> ai_cameras;
    std::array<uint8_t, 2> ai_look_commanded{};
    std::array<std::optional<AiWorldView>, 2> ai_views;
    std::array<std::optional<AiCommander>, 2> ai_commanders;
    std::array<AiDepositCache, 2> ai_deposit_caches;

    // --- Scripted enemy (side 1) ---
    uint8_t scripted_enemy = 0;
    uint8_t enemy_ai_on = 0;
    uint8_t enemy_trigger_done = 0;
    uint8_t wave_state = 0;
    DVec3 enemy_gate{0.0, 1.0, 0.0};
    DVec3 enemy_rally{0.0, 1.0, 0.0};
    DVec3 enemy_base{0.0, 1.0, 0.0};
    DVec3 enemy_strike_point{0.0, 1.0, 0.0};
    uint64_t enemy_next_spawn_tick = 0;
    uint8_t enemy_attack_phase = 0;

    // --- Diagnostics ---
    std::array<uint64_t, 7> stats{};
    std::array<uint64_t, 8> last_stats{};  // live units with an active move, then stats
    std::array<uint32_t, 2> abandoned_tasks{};
    std::array<float, 12> timings_ms{};

    // ===== Creation and side set-up =====

    // A new world: units_per_side units per side (one unit of side 0 at the site when 0)
    // around the landing direction `site` (f32, as the caller converts it), a flat terrain.
    static Simulation create(uint64_t units_per_side, uint64_t seed, const glm::vec3& site);

    bool rocks_on() const { return rock_seed.has_value(); }

    // Appends a building (and its damage slot), then refreshes the derived state.
    void add_building(const Building& b);
    // Drops the creation obstacles; obstacles = command then post; every contact list stale.
    void rebuild_obstacles();
    // The offscreen shot mode's economy preset.
    void reset_economy_defaults();
    // An AI-against-AI match around q: two landing sites, both sides' units moved there,
    // side 0 given a fresh commander.
    void setup_ai_vs_ai(const DVec3& q);
    // Side 0 gets a first build site (the position of unit 0) when it has none; the given
    // units (indices beyond the table skipped) build site 0.
    void assign_first_build_site(std::span<const size_t> unit_indices);
    // Side 1 with its built-in commander at a landing site 1.5 to 3.5 km from q; the site.
    DVec3 spawn_enemy_side(const DVec3& q);
    // Side 1 without a commander at a landing site near q; the site.
    DVec3 place_second_side(const DVec3& q);
    // The first of 36 candidates around p whose deposit cells score 0.9, else the first
    // scoring 0.5, else normalise(p).
    DVec3 find_landing_site(const DVec3& p, double distance_m);

    // Derived-state refresh: power, side lists, building obstacles, hoppers,
    // colony ids, then the port rebuild. `points` limits which contact lists are rebuilt.
    void refresh_derived(std::optional<std::span<const DVec3>> points = std::nullopt);
    // Rebuilds ports and port_ranges and resets every unit's port state.
    void rebuild_ports();

    // ===== Units =====

    // Appends one unit scattered within radius_m metres of centre, walking to walk_to.
    // Makes exactly three draws of the world generator.
    void spawn_unit(const DVec3& centre, const DVec3& walk_to, uint8_t faction, double radius_m);
    // Drops the unit's job, port and attack state (its move order stays).
    void clear_unit_task(size_t u);
    // Puts the unit's load into the nearest colony store of its side and credits the side.
    void deliver_load(size_t u);

    // ===== Colony stores (used by deliver_load) =====

    // The amount the colony's store building took (all of it when the colony has none).
    float store_into_colony(size_t faction, size_t colony, uint8_t resource, float amount);

    // ===== Deposits and buildability =====

    // Buildability score 0..1 of a deposit cell, memoised in buildability_cache.
    float cell_buildability(int32_t i, int32_t j, const DVec3& point);
};

namespace simulation {

// VESK_MATCH_LIMIT as an unsigned decimal (one leading '+' allowed), else 36000.
uint64_t match_limit_from_env();

}  // namespace simulation
}  // namespace vesk

#pragma once
// The whole world as one value: the unit table, buildings, hoppers, deposits,
// both sides' economies and AI state, the obstacle lists, caches, the random generator, the
// tick counter and the match verdict, with the operations that create a world and set up its
// sides, the step (Simulation::step) and the commands (Simulation::apply). Everything here
// runs on the one thread that owns the value.
//
// Sources, by concern: simulation.cpp (state and creation), simulation_units.cpp (spawning
// and the unit operations), simulation_sites.cpp (landing sites and side set-ups),
// derived.cpp (derived-state refresh), step.cpp and step_*.cpp (the step's phases in order),
// verdict.cpp, status.cpp; the sub-folders hold the concerns: movement/, orders/ (commands
// entering the world), logistics/ (ports, jobs, carriers, stores), production/ (deposits,
// construction, power, the propellant chain), hoppers/, views/ (snapshot, AI screen) and
// save/ (save state, restore, state hash).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "ai_commander/ai_commander.h"
#include "command/command.h"
#include "command/origin.h"
#include "simulation/movement/flow_field.h"
#include "geo/sphere.h"
#include "world/ai_view.h"
#include "simulation/logistics/port_activity.h"
#include "world/records.h"
#include "world/save_state.h"
#include "simulation/step_phase.h"
#include "simulation/verdicts.h"
#include "world/units.h"
#include "simulation/movement/cluster_grid.h"
#include "simulation/movement/fine_index.h"
#include "terrain/terrain.h"
#include "map_layers/masks.h"

namespace vesk {

struct WorldSnapshot;  // simulation/snapshot.h
struct FocusUnit;      // simulation/snapshot.h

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

// A side's AI look camera.
struct AiLookCamera {
    std::optional<uint64_t> settled_since_tick;
    DVec3 focus{0.0, 1.0, 0.0};
    DVec3 target{0.0, 1.0, 0.0};
    double altitude_m = 0.0;
    double target_altitude_m = 0.0;
    bool operator==(const AiLookCamera&) const = default;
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
    map_layers::MaskSourceRef source;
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
    // Separation's finer index, one per cluster grid: rebuilt every pass, storage kept.
    std::vector<simulation::FineIndex> separation_index;
    // The un-jamming probe's circles within its reach: scratch, storage kept.
    std::vector<Circle> unjam_circles;
    std::unordered_map<uint32_t, FlowField> flow_fields;  // never iterated where order matters
    // Per unit, the tick + 1 at which it last read its group's flow field: scratch that lets the
    // unit loop ask ahead for the field lines it will most likely read again.
    std::vector<uint64_t> field_read_tick;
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
    // Debug switches that change the world, read once at creation: groups walk without flow
    // fields (VESK_NOFLOW), the stores are never synchronised (VESK_NOSYNC).
    uint8_t no_flow = 0;
    uint8_t no_sync = 0;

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
    // Sides whose built-in commander stands aside for an outside program that plays the side;
    // the commander keeps its state and takes the side back when this is cleared. Not saved or
    // hashed: the frame sets it from the command ports.
    std::array<uint8_t, 2> ai_standby{};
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

    // ===== Derived state (derived.cpp) =====

    // Derived-state refresh: hoppers, power, building obstacles, contact flags, the per-side
    // tables, colony ids, then the port rebuild. With `points`, only units within about
    // 280 m of one of them get their contact lists rebuilt; without, every unit.
    void refresh_derived(std::optional<std::span<const DVec3>> points = std::nullopt);
    // Rebuilds the side's workshop lists from (point, takes workers, workers wanted) entries;
    // regolith, metal and cycle carry over from an old workshop within a chord of 1e-6.
    void set_workshops(size_t side, std::span<const std::tuple<DVec3, bool, uint32_t>> workshops);
    // The side's build sites (none ready); its units' build_site indices follow their site
    // (within 0.5 m) into the new list, else -1.
    void set_build_sites(size_t side, std::span<const DVec3> sites);

    // ===== Ports (ports.cpp; geometry helpers in ports.h) =====

    // Rebuilds ports and port_ranges and resets every unit's port state.
    void rebuild_ports();
    // True when p indexes the port table.
    bool valid_port(int64_t p) const { return p >= 0 && static_cast<uint64_t>(p) < ports.size(); }
    // The colony (index into the faction's colony_centres) whose port block holds the port.
    std::optional<size_t> colony_of_port(size_t faction, size_t port) const;
    // The unit's place in its port's queue grid; none without a valid endpoint.
    std::optional<DVec3> port_slot_position(size_t u) const;
    // Takes the unit out of its port and sends it to the port's exit point.
    void leave_port(size_t u);
    // leave_port, then 150 ticks of waiting at the exit point showing status 2.
    void wait_beside_port(size_t u);
    // One tick of driving a leaving unit; false when it is not leaving (or gives up after
    // 600 ticks without a wait timer).
    bool port_lane_step(size_t u, uint8_t status);
    // Where a unit heading for its port walks this tick: a detour waypoint round the port's
    // building, or `fallback`.
    DVec3 port_lane_target(size_t u, const DVec3& fallback);
    // No Operational building (other than the one at `centre`) and no rock blocks the point.
    bool point_is_clear(const DVec3& point, const DVec3& centre) const;
    // No other live unit leaving through the port still stands in its building.
    bool port_is_free(size_t port, size_t u) const;
    // The unit stands in the port's lane (margin in metres beyond the port end).
    bool unit_in_port_lane(size_t u, size_t port, double margin_m) const;

    // ===== Building port activity (port_activity.cpp) =====

    // One record per building, in building order: which ports and ramp lanes are in use.
    std::vector<PortActivity> port_activity() const;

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

    // ===== Locomotion and group moves =====

    // The wanted direction w at p bent around the contact circles (the circle of the docking
    // port's building, if any, is exempt).
    DVec3 steer_around(const DVec3& p, const DVec3& w, std::span<const Circle> circles,
                       const std::optional<DVec3>& port);
    // Steps unit u by `step` radians along the steered direction w, then resolves contacts.
    void move_unit_along(size_t u, const DVec3& w, double step);
    // As move_unit_along toward t, never stepping past it.
    void move_unit_toward(size_t u, const DVec3& t, double max_step);
    // q pushed out of the circles it overlaps (four passes, then one escape step).
    DVec3 resolve_contacts(const DVec3& q, std::span<const Circle> circles, const std::optional<DVec3>& port);
    // Centre of the port whose building unit u may touch while docking, if any.
    std::optional<DVec3> docking_port_of(size_t u) const;
    // Walks u toward unit t when out of weapon range, else turns toward it and shoots.
    void chase_unit(size_t u, size_t t, double step, double max_turn);
    // Continues, ends or re-aims the un-jamming move of u; true when it moved the unit.
    bool unjam_step(size_t u, double step);
    // Starts a new un-jamming leg of u along the direction with the most free room.
    void pick_unjam_direction(size_t u);
    // True when a standing unit u is working or waiting rather than stuck.
    bool unit_is_busy(size_t u) const;
    // A shorter path whose arcs stay clear of the circles (thinned to about 24 points first).
    std::vector<DVec3> simplify_path(const std::vector<DVec3>& path, std::span<const Circle> circles);
    // Formation places, a shared path and a flow field for a move of `ids` to `target`.
    void group_move(const DVec3& target, std::span<const uint32_t> ids);
    // Sets flow_goal of u and recomputes its own flow path around blocking circles.
    void follow_flow_path(size_t u, const DVec3& goal);

    // ===== AI observation =====

    // What side `side` (0 or 1) sees through its AI look camera. Fills the side's deposit
    // cache and adds cell scores to buildability_cache; changes nothing else.
    AiWorldView ai_screen(uint8_t side);
    // Sets the side's standby (see ai_standby); a change is logged when the side has a
    // built-in commander.
    void set_ai_standby(uint8_t side, bool on);

    // ===== Commands and deposits =====

    // Applies the commands in list order; each sees the effects of the ones before it.
    // Commands carrying non-finite numbers or zero directions are refused with a warn line.
    void apply(std::span<const Command> commands);
    // One trace line per command with its origin, then the commands in order.
    void apply_logged(std::span<const std::pair<Command, CommandOrigin>> items);
    // One command. The origin only names the sender in a refusal line; no arm reads it.
    void apply_command(const Command& command, const CommandOrigin& origin);
    // Sets `war` and logs the war line once; later calls do nothing.
    void declare_war(uint8_t initiator, std::string_view reason);
    // Up to 4096 units on a golden-angle spiral around centre that continues after the live
    // units already within 260 m; logs one line opened by the label.
    void debug_spawn(const DVec3& centre, uint32_t count, uint8_t faction, std::string_view label);

    // Replaces the deposit list, keeping the deposits that units and extractors still use.
    void set_deposits(std::vector<Deposit> list);
    // Generates the deposits within radius_m of focus and replaces the list with them.
    void regen_deposits(const DVec3& focus, double radius_m);
    // Every deposit's amount from its depleted cell (max when none); full cells are forgotten.
    void regrow_deposits();
    // The index of a deposit under p (appending a generated one when needed), or none.
    std::optional<size_t> ensure_deposit_at(const DVec3& p, std::optional<Cell> wanted_cell);
    // Sends units of faction byte b to mine deposit d (ids empty: the selected units).
    void gather_order(uint8_t faction, std::span<const uint32_t> ids, uint64_t deposit, uint8_t manual);

    // ===== The step (step*.cpp, clusters.cpp, verdict.cpp, snapshot.cpp) =====

    // Tests only: while set, every phase that runs appends its id. Null in play.
    std::vector<StepPhase>* phase_trace = nullptr;

    // One step of dt seconds (1/30 in play) through the phases in their fixed order. This is
    // the world's tick; `tick` itself names the step counter.
    void step(float dt);
    // Contact lists are kept while obstacles, deposit circles or rocks exist.
    bool contacts_needed() const;
    // The side's live units by status code as "{code}x{count}" items in code order joined by
    // ","; codes 29 and above share 29; empty without live units.
    std::string status_histogram(uint8_t faction) const;
    // The copy of the world that everything outside the simulation reads. Changes nothing.
    WorldSnapshot snapshot() const;
    // The unit card's unit among `ids` (a selection kept outside the world, as a network
    // match's): the first in unit order that is neither dead nor aboard a hopper; none
    // without one. The snapshot's own card unit is the same among the world's selection.
    std::optional<FocusUnit> focus_unit_among(std::span<const uint32_t> ids) const;

private:
    // The phases of step(), one each, in order.
    void phase_role_census();
    void phase_propellant_chain(float dt);
    void phase_hopper_refuelling(float dt);
    void phase_hopper_flight(float dt);
    void phase_hopper_towing(float dt);
    void phase_cockpit_flight(float dt);
    void phase_status_reset();
    void phase_clusters();
    void phase_contacts();
    void phase_ground_slope();
    void phase_deposit_regrowth();
    void phase_ai_cameras(float dt);
    void phase_ai_turns();
    void phase_colony_management();
    void phase_store_sync();
    void phase_jobs();
    void phase_miners_drive(float dt);
    void phase_builder_assignment();
    void phase_scripted_enemy();
    void phase_construction(float dt);
    void phase_group_bookkeeping();
    void phase_group_swaps();
    void phase_save_positions();
    void phase_unit_loop(float dt);
    void phase_damage();
    void phase_facing(float dt);
    void phase_separation();
    void phase_colony_economy(float dt);
    void phase_enemy_waves();
    void phase_timings(const StepSectionTimes& times);
    void phase_stuck_monitor(float dt);
    void phase_ai_view_refresh();
    void phase_aivsai_report() const;
    void phase_tick_advance();
    void phase_match_verdict();

    bool role_census_due() const;
    void trace_phase(StepPhase p) {
        if (phase_trace != nullptr) phase_trace->push_back(p);
    }

public:
    // ===== Colony stores, jobs, port assignment and carriers (stores.cpp, jobs.cpp,
    // port_assignment.cpp, hauling.cpp, carriers.cpp) =====

    // Index of the colony's store building (the side's first MainBase or Warehouse at the
    // colony centre), or none.
    std::optional<size_t> colony_store_building(size_t faction, size_t colony) const;
    // Each side's colony store buildings (-1 for none), filled for the jobs step where every
    // carrier asks for them many times; empty otherwise. Buildings do not move or change hands there.
    std::vector<std::vector<int32_t>> colony_store_memo;
    size_t colony_store_memo_buildings = 0;
    void fill_colony_store_memo();
    // The amount taken out of the colony's store (all of it when the colony has none).
    float take_from_colony(size_t faction, size_t colony, uint8_t resource, float amount);
    // Room left for regolith (true) or metal (false) at the colony, never below 0.
    float colony_free_capacity(size_t faction, size_t colony, bool regolith) const;
    // The nearest colony holding at least 0.5 of metal (true) or regolith (false) that the
    // unit may use, or none.
    std::optional<size_t> pick_colony_store(size_t faction, const DVec3& point, bool metal, uint32_t colony_id,
                                            size_t u) const;
    // How much of the unit's ISRU substance the destination building can still take.
    float isru_delivery_room(size_t u, size_t building) const;

    // The economy's phase: store avoidance, the stuck-load watchdog, shifts, port assignment
    // and the carrier drive.
    void jobs_step();
    void fuel_and_isru_carriers();
    // A new kind or target restarts the port visit; the same job leaves it untouched.
    void set_job(size_t u, uint8_t kind, int32_t target);
    // The unit leaves its workshop shift; its load is lost.
    void end_workshop_shift(size_t u);
    // The unit avoids the colony's store for 360 ticks.
    void remember_empty_store(size_t u, size_t colony);
    // Nothing occupies the unit (its state and fuel slot are the caller's to test).
    bool unit_is_free(size_t u) const;
    // One tick of the stuck-load watchdog over every live unit.
    void stuck_load_watchdog();
    // One tick of the carrier drive over the side's carriers.
    void carrier_drive(size_t faction);
    // One tick of the workshop idle timeout over the side's units.
    void shift_idle_timeout(size_t faction);
    // Every working unit gets its port, queue slot or approach rank afresh.
    void assign_ports();
    // A colony port's cost for a unit at that distance from its colony: 25 m per unit counted
    // there, 45 m more while a unit holds its lane.
    double port_cost(size_t port, double distance_m, std::span<const uint16_t> counts) const;
    // The colony load port to fetch regolith (true) or water (false) from, or none.
    std::optional<size_t> choose_load_port(size_t faction, const DVec3& pos, uint32_t home, float stock, bool regolith,
                                           std::span<const uint16_t> counts) const;
    // The colony unload port to deliver regolith (true) or metal (false) to, or none when the
    // stores are full.
    std::optional<size_t> choose_unload_port(size_t faction, const DVec3& pos, uint32_t home, float stock,
                                             bool regolith, std::span<const uint16_t> counts) const;
    // The first unload port of the cheapest colony by distance plus 12 m per unit queued there.
    std::optional<size_t> nearest_unload_port(size_t faction, const DVec3& pos, uint32_t home,
                                              std::span<const uint16_t> queue_counts) const;
    // ===== Save and restore (save_state.cpp, restore.cpp) =====

    // The copy of the world a savegame holds (name and request values left for the caller).
    // Dead units and destroyed buildings are left out; every saved reference to a unit or a
    // building is renumbered to match. Changes nothing.
    SaveState save_state() const;
    // Puts a decoded save into this freshly created world: the world's own units die, the
    // saved ones and the buildings are appended, the rest is rebuilt. Never fails and never
    // indexes out of range, whatever the record holds.
    void restore_from_save(const SaveState& save);

    // ===== Construction and the scripted enemy (construction.cpp, scripted_enemy.cpp) =====

    // Builder assignment over both sides: dead builders let go of their sites, every site gets
    // (or keeps) one builder, builders out of reach walk to the site, the others to their
    // stand point, and each side's build_site_ready marks the attended sites.
    void assign_builders();
    // Every attended building under construction (every one of an unmanaged side 1) gains
    // dt / build time; finished ones become Operational, a finished main base without a
    // colony founds one, and the derived state is refreshed around the finished buildings.
    void advance_construction(float dt);
    // The enemy script: the first finished side-1 unit factory switches the waves on (and
    // declares war); a warehouse and a second factory join the enemy base at 3 and 6 minutes.
    void run_enemy_script();
    // The enemy waves: side-1 units spawned at the gate up to the cap of the time, the strike
    // point, and the gathering and attack phases of the 7200-tick cycle.
    void run_enemy_waves();
};

namespace simulation {

// VESK_MATCH_LIMIT as an unsigned decimal (one leading '+' allowed), else 36000.
uint64_t match_limit_from_env();

// The port of [begin, end) whose entry point is nearest to unit u, 18 m added per unit counted
// there; a port outside the table counts from the unit's own position.
std::optional<size_t> nearest_port_approach(const Simulation& sim, size_t u, size_t begin, size_t end,
                                            std::span<const uint16_t> counts);

}  // namespace simulation
}  // namespace vesk

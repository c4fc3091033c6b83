#pragma once
// The built-in AI commander of one side: its record, its seeding at world creation, its saved
// form and its restoration, and the operations of one think. Sources by concern:
// ai_commander.cpp (record, seeding, saved part), think.cpp (the think cycle), memory.cpp,
// camera_survey.cpp (camera moves and surveys), reorder_help.cpp, strike_war.cpp,
// hopper_olympus.cpp (hopper flights, arrivals, the Olympus mission), build_kinds.cpp,
// development.cpp (the development branch), build_order.cpp (the economy's kind choice),
// placement.cpp, expeditions.cpp, guard.cpp, gatherers.cpp (gather and carrier orders).

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/command.h"
#include "geo/sphere.h"
#include "world/ai_view.h"
#include "world/save_state.h"

namespace vesk {

// What the commander is doing; Colony carries a colony index.
struct AiMission {
    enum class Kind : uint8_t { Start, Colony, Expansion, Survey, StrikeCollect, StrikeTarget };
    Kind kind = Kind::Start;
    size_t colony = 0;  // meaningful for Colony only
    bool operator==(const AiMission&) const = default;
};
std::string_view debug_name(AiMission::Kind k);
// Debug form: the variant name, with the colony index in parentheses for Colony ("Colony(2)").
std::string debug_text(const AiMission& m);

struct AiColony {
    DVec3 site{0.0, 1.0, 0.0};     // base point of the colony
    DVec3 deposit{0.0, 1.0, 0.0};  // the deposit it serves
    uint64_t founded_tick = 0;
    uint64_t inspected_tick = 0;  // 0 = never
    uint32_t refusals = 0;
    uint16_t built_kinds = 0;   // bit k: a building of kind k stands Operational near the site
    uint8_t skipped_kinds = 0;  // kinds given up at this site
    bool operator==(const AiColony&) const = default;
};

struct AiExpedition {
    std::vector<uint32_t> members;
    DVec3 site{0.0, 1.0, 0.0};
    DVec3 deposit{0.0, 1.0, 0.0};
    uint64_t started_tick = 0;
    bool operator==(const AiExpedition&) const = default;
};

struct ConstructionWatch {
    uint64_t building = 0;
    uint64_t since_tick = 0;
    float progress = 0.0f;
    bool operator==(const ConstructionWatch&) const = default;
};

enum class FlightStage : uint8_t { ToPad, Board, Launch, Unload };
std::string_view debug_name(FlightStage s);

struct AiHopperFlight {
    std::vector<uint32_t> passengers;
    DVec3 site{0.0, 1.0, 0.0};
    DVec3 deposit{0.0, 1.0, 0.0};
    DVec3 pad{0.0, 1.0, 0.0};
    uint64_t pad_idx = 0;
    uint64_t stage_since = 0;
    bool olympus = false;
    FlightStage stage = FlightStage::ToPad;
    bool operator==(const AiHopperFlight&) const = default;
};

enum class OlympusState : uint8_t { Idle, InFlight, Done };
std::string_view debug_name(OlympusState s);

struct SeenUnit {
    AiVisibleUnit unit;
    uint64_t seen_tick = 0;
    bool operator==(const SeenUnit&) const = default;
};
struct SeenBuilding {
    AiVisibleBuilding building;
    uint64_t seen_tick = 0;
    bool operator==(const SeenBuilding&) const = default;
};
struct SeenDeposit {
    AiVisibleDeposit deposit;
    uint64_t seen_tick = 0;
    bool operator==(const SeenDeposit&) const = default;
};

// Seeds of the two sides' commanders: the world seed xor these.
inline constexpr uint64_t AI_SEED_SIDE1 = 0x3ff7645921a76e21ULL;
inline constexpr uint64_t AI_SEED_SIDE0 = 0x3ff764597bfd347bULL;
inline constexpr uint64_t NO_UNIT = std::numeric_limits<uint64_t>::max();

struct AiCommander {
    // random
    uint64_t rng = 0;           // PCG state (saved as rng_state)
    float war_factor = 1.15f;   // 1.15 .. 1.65 (saved as temper)
    bool coin = false;          // saved as flag
    // logging
    bool verbose = false;
    std::string_view branch = "-";
    uint64_t next_pulse_tick = 0;
    // schedule
    uint64_t next_think_tick = 0;
    // places (saved as home_points)
    DVec3 home_site{0.0, 1.0, 0.0};
    DVec3 reference_point{0.0, 1.0, 0.0};
    DVec3 anchor_point{0.0, 1.0, 0.0};
    // mission and colonies
    AiMission mission;
    std::vector<AiColony> colonies;
    size_t colony_index = 0;                    // saved as colony_cursor
    std::optional<uint64_t> first_colony_tick;  // saved as head
    std::optional<ConstructionWatch> construction_watch;
    std::optional<uint64_t> last_build_deny_tick;
    // orders
    std::vector<Command> queued_commands;
    // expeditions
    std::vector<AiExpedition> expeditions;
    std::optional<AiHopperFlight> hopper_flight;
    uint64_t arrival_check_tick = 0;
    // camera
    uint64_t next_camera_tick = 0;
    // survey
    std::optional<DVec3> survey_target;
    uint64_t survey_started_tick = 0;
    uint64_t survey_cooldown_tick = 0;
    uint64_t next_survey_tick = 0;
    uint32_t surveys_done = 0;
    // war
    uint64_t next_war_check_tick = 0;
    uint8_t war_votes = 0;
    // strike
    uint64_t next_strike_tick = 0;
    std::vector<uint32_t> strike_group;
    std::optional<DVec3> strike_target;
    uint64_t strike_rotation = 0;
    // olympus
    OlympusState olympus = OlympusState::Idle;
    uint64_t olympus_wait_tick = 0;
    uint64_t olympus_retry_tick = 0;
    uint64_t olympus_log_tick = 0;
    uint64_t olympus_pad_tick = 0;
    uint32_t olympus_scan_index = 0;
    // memory, walked in key order
    std::map<uint32_t, SeenUnit> seen_units;
    std::map<uint64_t, SeenBuilding> seen_buildings;
    std::map<std::pair<int32_t, int32_t>, SeenDeposit> seen_deposits;
    // development
    uint64_t last_ordered_unit = NO_UNIT;
    uint64_t next_founder_recall_tick = 0;
    uint64_t next_guard_tick = 0;
    uint64_t next_status_log_tick = 0;
    uint64_t next_colony_switch_tick = 0;
    uint64_t next_counter_reset_tick = 0;
    uint64_t next_carrier_tick = 0;
    uint32_t camera_search_step = 0;
    uint32_t expansion_retries = 0;
    uint32_t gather_rotation = 0;
    bool expansion_urgent = false;
    // the unit sent scouting (status 14 in the step); -1 none
    int64_t scout_unit = -1;

    // A fresh commander: its generator started at `seed` and advanced twice
    // (war_factor from the first draw, coin from the second's lowest bit, inverted); all
    // three places normalise(start_point); next survey at 600, next war check at 900.
    static AiCommander create(uint64_t seed, const DVec3& start_point, bool verbose);

    // A commander rebuilt from its saved part at the restored tick.
    static AiCommander from_saved(const SavedAiCommander& saved, uint64_t tick, bool verbose);

    // The persistent part: exactly the saved fields, in order.
    SavedAiCommander to_saved() const;

    // A random point 1.5 to 3.5 km from q drawn from the commander's own generator; the
    // places become (result, q as given, result).
    DVec3 random_point_near(const DVec3& q);

    // One think on the side's view: the commands to apply, in order. Never fails.
    std::vector<Command> tick(const AiWorldView& view);

    // --- think cycle steps (think.cpp) ---
    void watch_construction(const AiWorldView& view);
    void count_build_deny(const AiWorldView& view);
    void log_pulse(const AiWorldView& view);
    bool development_wish(const AiWorldView& view) const;
    // Picks the branch, writes its label into `branch` and runs it.
    std::optional<Command> run_branch(const AiWorldView& view, bool wish);

    // --- memory (memory.cpp) ---
    void update_memory(const AiWorldView& view);
    // Where a unit or building of another side was last seen; buildings win over units.
    std::optional<DVec3> last_seen_enemy(uint8_t faction) const;

    // --- camera and surveys (camera_survey.cpp) ---
    std::optional<Command> look_at(const AiWorldView& view, const DVec3& point, double altitude_m);
    // A random point 48 to 62 m from x (two draws).
    DVec3 landing_point_near(const DVec3& x);
    std::optional<Command> look_at_nearest_expedition(const AiWorldView& view);
    // The best deposit of the view between a and b metres from x (one draw when found).
    std::optional<AiVisibleDeposit> choose_deposit(const std::vector<AiVisibleDeposit>& deposits, const DVec3& x,
                                                   double min_m, double max_m);
    std::optional<Command> survey_start(const AiWorldView& view);
    std::optional<Command> survey_step(const AiWorldView& view);

    // --- re-order and help (reorder_help.cpp) ---
    std::optional<Command> reorder_tessarin(const AiWorldView& view) const;
    std::optional<Command> help_unfinished_colony(const AiWorldView& view, const AiColony& current) const;
    std::optional<Command> help_if_idle(std::optional<Command> command, const AiWorldView& view,
                                        const AiColony& current) const;

    // --- strike and war (strike_war.cpp) ---
    // (own, enemy) strength sums from memory.
    std::pair<float, float> war_strength(const AiWorldView& view) const;
    // Run when a survey has just finished: DeclareWar after two net favourable assessments.
    std::optional<Command> assess_war(const AiWorldView& view);
    std::optional<Command> strike(const AiWorldView& view);

    // --- hopper flights, arrivals, Olympus (hopper_olympus.cpp) ---
    std::optional<Command> flight_step(const AiWorldView& view);
    std::optional<Command> olympus_step(const AiWorldView& view);
    std::optional<Command> arrivals_step(const AiWorldView& view);
    // Up to 10 own Free or Gathering units within 900 m of x, nearest first.
    std::vector<uint32_t> olympus_crew(const AiWorldView& view, const DVec3& x) const;

    // --- development (development.cpp) ---
    std::optional<Command> develop(const AiWorldView& view);
    // Its rules, in the order it runs them.
    std::optional<Command> found_first_colony(const AiWorldView& view);
    void settle_expeditions(const AiWorldView& view);
    void rotate_attention(const AiWorldView& view, bool kit);
    std::optional<Command> send_expansion_parties(const AiWorldView& view, bool kit);
    std::optional<Command> disband_colony(const AiWorldView& view, const DVec3& removed);
    uint8_t affordable_build_kind(const AiWorldView& view, const AiColony& c,
                                  const std::vector<AiVisibleBuilding>& colony_buildings, uint64_t workers) const;
    std::optional<Command> build_at_colony(const AiWorldView& view, const AiColony& c, uint8_t kind,
                                           const std::vector<AiVisibleBuilding>& colony_buildings, uint64_t workers,
                                           size_t sites);
    std::optional<Command> without_building(const AiWorldView& view, const AiColony& c, bool kit, size_t sites,
                                            size_t free_count);
    std::optional<Command> gather_or_help(const AiWorldView& view, const AiColony& c);
    // The mission becomes the current colony.
    void attend_current_colony();
    // The remembered own Free or Moving unit nearest to x (lower id on ties).
    std::optional<uint32_t> nearest_idle_seen_unit(const AiWorldView& view, const DVec3& x) const;

    // --- building placement (placement.cpp) ---
    // A PlaceBuilding for kind k in the colony, gatherers when resources are short, or none.
    std::optional<Command> place_building(const AiWorldView& view, const AiColony& colony, uint8_t kind,
                                          const std::vector<AiVisibleBuilding>& colony_buildings);

    // --- expeditions (expeditions.cpp) ---
    std::optional<Command> expand(const AiWorldView& view, AiColony colony);

    // --- guard (guard.cpp) ---
    std::optional<Command> guard_colony(const AiWorldView& view, const AiColony& colony);

    // --- gatherers and carriers (gatherers.cpp) ---
    // The colony at an index (clamped to the last colony); none without colonies.
    std::optional<Command> send_gatherers(const AiWorldView& view, size_t colony);
    std::optional<Command> send_gatherers(const AiWorldView& view, const AiColony& colony);
    // SetBuildingCarriers for the first Fabricator whose carriers differ from its share, or none.
    std::optional<Command> carrier_check(const AiWorldView& view, const AiColony& colony) const;
};

// Buildings, units and deposits within this ground distance of a colony site belong to it.
inline constexpr double AI_COLONY_RADIUS_M = 260.0;

// Own buildings of the view within the colony radius of site, in view order.
std::vector<AiVisibleBuilding> colony_buildings_near(const AiWorldView& view, const DVec3& site);
// Up to 2 own Free (first) or Gathering units within the colony radius of x that belong to no
// expedition, nearer first, lower id on ties.
std::vector<uint32_t> free_units_near(const AiWorldView& view, const std::vector<AiExpedition>& expeditions,
                                      const DVec3& x);
// A building of another side in view less than the colony radius from x.
bool enemy_building_near(const AiWorldView& view, const DVec3& x);
// (colony index, free count): the colony with most free units near its site, lowest index on ties.
std::pair<size_t, size_t> best_expansion_colony(const std::vector<AiColony>& colonies, const AiWorldView& view,
                                                const std::vector<AiExpedition>& expeditions);
// The kind an established colony (one with an Operational MainBase) needs for its economy, or 11.
uint8_t economy_build_kind(const AiWorldView& view, const std::vector<AiVisibleBuilding>& colony_buildings,
                           uint64_t workforce, uint8_t skipped_kinds, const DVec3& colony_site);

// Kind indices of the build order: 0..10 are BuildingKind indices, 11 is none.
inline constexpr uint8_t NO_BUILD_KIND = 11;
// The first of MainBase, Extractor, Reactor, Fabricator, TessFactory, Warehouse missing from
// the colony's buildings, or 11.
uint8_t missing_base_kind(const std::vector<AiVisibleBuilding>& colony_buildings);
// The next kind of the fixed build order for a colony, or 11.
uint8_t next_build_kind(const std::vector<AiVisibleBuilding>& colony_buildings, uint64_t workforce,
                        uint8_t skipped_kinds);

// The Olympus target of a side: 10 km east (side 0) or west of the mountain.
DVec3 olympus_target(uint8_t faction);

}  // namespace vesk

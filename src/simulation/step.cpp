// The simulation step: the phases of one tick in their fixed order, each under its guard,
// and the section clock behind timings_ms.

#include <array>
#include <chrono>

#include "core/env.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

// The subtraction is b minus a, so the earlier time point goes first; swapped arguments give a
// negative time.
float ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<float, std::milli>(b - a).count();
}

// Row i names phase i + 1, so the rows must keep the order of the StepPhase enum. A phase inserted
// in the enum needs its row at the same place and a new STEP_PHASE_COUNT, or the later names
// shift.
constexpr std::array<std::string_view, STEP_PHASE_COUNT> PHASE_NAMES = {
    "RoleCensus",       "PropellantChain", "HopperRefuelling", "HopperFlight",     "HopperTowing",
    "CockpitFlight",    "StatusReset",     "Clusters",         "Contacts",         "GroundSlope",
    "DepositRegrowth",  "AiCameras",       "AiTurns",          "ColonyManagement", "StoreSync",
    "Jobs",             "MinersDrive",     "BuilderAssignment", "ScriptedEnemy",   "Construction",
    "GroupBookkeeping", "GroupSwaps",      "SavePositions",    "UnitLoop",         "Damage",
    "Facing",           "Separation",      "ColonyEconomy",    "EnemyWaves",       "Timings",
    "StuckMonitor",     "AiViewRefresh",   "AiVsAiReport",     "TickAdvance",      "MatchVerdict",
};

}  // namespace

// Phases are numbered from 1, so StatusReset (7) reads row 6. Value 0 and values above 35 give "?"
// instead of reading outside the table.
std::string_view debug_name(StepPhase p) {
    const auto i = static_cast<size_t>(p);
    if (i == 0 || i > STEP_PHASE_COUNT) return "?";
    return PHASE_NAMES[i - 1];
}

// One reason is enough to run the contact phase; with none of the four, step() skips it for that
// tick.
bool Simulation::contacts_needed() const {
    return !obstacles.empty() || !deposit_obstacles.empty() || rocks_on() || deposit_obstacles_fixed != 0;
}

// True for the first eight ticks of each 1800, such as 0 to 7 and 1800 to 1807, and then only with
// the debug flag set.
bool Simulation::role_census_due() const { return env::flag_once("VESK_AIDBG") && tick % 1800 < 8; }

// The tick keeps one value from the first phase to TickAdvance, so all the modulo guards in
// between test the same number. Each trace_phase call stands directly before its phase and inside
// its guard, so a skipped phase is not traced.
void Simulation::step(float dt) {
    if (role_census_due()) {
        trace_phase(StepPhase::RoleCensus);
        phase_role_census();
    }
    trace_phase(StepPhase::PropellantChain);
    phase_propellant_chain(dt);
    trace_phase(StepPhase::HopperRefuelling);
    phase_hopper_refuelling(dt);
    trace_phase(StepPhase::HopperFlight);
    phase_hopper_flight(dt);
    trace_phase(StepPhase::HopperTowing);
    phase_hopper_towing(dt);
    trace_phase(StepPhase::CockpitFlight);
    phase_cockpit_flight(dt);

    // The clock starts after the propellant, hopper and cockpit phases, so their cost is not in
    // times.total.
    const Clock::time_point start = Clock::now();
    trace_phase(StepPhase::StatusReset);
    phase_status_reset();
    trace_phase(StepPhase::Clusters);
    phase_clusters();
    if (contacts_needed()) {
        trace_phase(StepPhase::Contacts);
        phase_contacts();
    }
    trace_phase(StepPhase::GroundSlope);
    phase_ground_slope();
    trace_phase(StepPhase::DepositRegrowth);
    phase_deposit_regrowth();
    trace_phase(StepPhase::AiCameras);
    phase_ai_cameras(dt);
    trace_phase(StepPhase::AiTurns);
    phase_ai_turns();

    StepSectionTimes times;
    // Started after the AI turns, so commander time is not charged to the roles section; it ends
    // up in the remainder that phase_timings computes.
    const Clock::time_point roles_start = Clock::now();
    // Colony management has inner periods of 150 and 300 ticks. They are multiples of 30, so each
    // of their ticks passes this guard; a period that does not divide them would make those chores
    // rarer.
    if (tick % 30 == 0 && match_mode == 0) {
        trace_phase(StepPhase::ColonyManagement);
        phase_colony_management();
    }
    if (no_sync == 0) {
        trace_phase(StepPhase::StoreSync);
        phase_store_sync();
    }
    trace_phase(StepPhase::Jobs);
    phase_jobs();
    trace_phase(StepPhase::MinersDrive);
    phase_miners_drive(dt);
    trace_phase(StepPhase::BuilderAssignment);
    phase_builder_assignment();
    if (scripted_enemy == 1 && match_mode == 0) {
        trace_phase(StepPhase::ScriptedEnemy);
        phase_scripted_enemy();
    }
    trace_phase(StepPhase::Construction);
    phase_construction(dt);
    // One reading closes the roles section and opens the anchor section, so no time is lost or
    // counted twice between them.
    const Clock::time_point anchor_start = Clock::now();
    times.roles = ms_between(roles_start, anchor_start);

    trace_phase(StepPhase::GroupBookkeeping);
    phase_group_bookkeeping();
    trace_phase(StepPhase::GroupSwaps);
    phase_group_swaps();
    times.anchor = ms_between(anchor_start, Clock::now());
    trace_phase(StepPhase::SavePositions);
    phase_save_positions();

    const Clock::time_point movement_start = Clock::now();
    trace_phase(StepPhase::UnitLoop);
    phase_unit_loop(dt);
    times.movement = ms_between(movement_start, Clock::now());
    trace_phase(StepPhase::Damage);
    phase_damage();
    trace_phase(StepPhase::Facing);
    phase_facing(dt);

    const Clock::time_point separation_start = Clock::now();
    trace_phase(StepPhase::Separation);
    phase_separation();
    times.separation = ms_between(separation_start, Clock::now());
    trace_phase(StepPhase::ColonyEconomy);
    phase_colony_economy(dt);
    if (enemy_ai_on == 1) {
        trace_phase(StepPhase::EnemyWaves);
        phase_enemy_waves();
    }
    // Read before phase_timings, which needs the finished total; the phases from there on are not
    // measured.
    times.total = ms_between(start, Clock::now());

    trace_phase(StepPhase::Timings);
    phase_timings(times);
    trace_phase(StepPhase::StuckMonitor);
    phase_stuck_monitor(dt);
    if (tick % 15 == 0) {
        trace_phase(StepPhase::AiViewRefresh);
        phase_ai_view_refresh();
    }
    if (tick % 1800 == 0 && ai_commanders[0].has_value()) {
        trace_phase(StepPhase::AiVsAiReport);
        phase_aivsai_report();
    }
    trace_phase(StepPhase::TickAdvance);
    // The phases below this line see the next tick number. With a limit of 1800 ticks, the step
    // that began at 1799 is the one that reaches the limit in the verdict phase.
    phase_tick_advance();
    // Once a verdict is set this guard keeps it from being overwritten by later steps.
    if (match_mode != 0 && !verdict.has_value()) {
        trace_phase(StepPhase::MatchVerdict);
        phase_match_verdict();
    }
}

}  // namespace vesk

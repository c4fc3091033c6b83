#pragma once
// The phases of one step, numbered in their fixed order. The order is part of the game's
// behaviour: a phase sees what the earlier phases of the same step did.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk {

enum class StepPhase : uint8_t {
    RoleCensus = 1,        // debug census of the sides' roles (VESK_AIDBG)
    PropellantChain,       // propellant chain production
    HopperRefuelling,      // hoppers refuelled at their pads
    HopperFlight,          // automatic flight and arrival
    HopperTowing,          // towing of hoppers standing off a pad
    CockpitFlight,         // cockpit flight, autolanding, touchdown, wrecks
    StatusReset,           // step timer starts; every unit's status cleared
    Clusters,              // unit clusters and their grids
    Contacts,              // contact lists (only while there is anything to touch)
    GroundSlope,           // slope factor of one unit in fifteen
    DepositRegrowth,       // depleted deposits grow back
    AiCameras,             // AI look cameras eased toward their targets
    AiTurns,               // AI commanders' turns, side 1 then side 0
    ColonyManagement,      // every 30 ticks outside match mode
    StoreSync,             // store synchronisation (unless the world has no_sync)
    Jobs,                  // the jobs step
    MinersDrive,           // gatherers at their ports
    BuilderAssignment,     // builders to sites
    ScriptedEnemy,         // scripted-enemy trigger and base growth
    Construction,          // construction progress
    GroupBookkeeping,      // group-move bookkeeping
    GroupSwaps,            // destination swaps within groups
    SavePositions,         // previous positions saved, damage accumulators cleared
    UnitLoop,              // orders, chasing, avatars, laser fire, walking
    Damage,                // damage applied, destroyed buildings removed
    Facing,                // facing update
    Separation,            // overlapping units pushed apart
    ColonyEconomy,         // colony economy and factory output
    EnemyWaves,            // scripted enemy waves
    Timings,               // timings and counters published
    StuckMonitor,          // stuck monitor, idle handling, default status codes
    AiViewRefresh,         // AI views of camera-steered sides, every 15 ticks
    AiVsAiReport,          // AI-against-AI report, every 1800 ticks
    TickAdvance,           // tick += 1
    MatchVerdict,          // match verdict, once
};

inline constexpr size_t STEP_PHASE_COUNT = 35;

std::string_view debug_name(StepPhase p);

// Slots of the world's timings_ms (milliseconds unless said).
inline constexpr size_t TIMING_STEPS_PER_S = 0;  // written by the simulation thread
inline constexpr size_t TIMING_STEP_TOTAL = 1;
inline constexpr size_t TIMING_STEP_PEAK = 2;
inline constexpr size_t TIMING_SNAPSHOT = 3;     // written by the simulation thread
inline constexpr size_t TIMING_AI = 4;
inline constexpr size_t TIMING_AI_VIEW = 5;
inline constexpr size_t TIMING_AI_THINK = 6;
inline constexpr size_t TIMING_ROLES = 7;
inline constexpr size_t TIMING_ANCHOR = 8;
inline constexpr size_t TIMING_MOVEMENT = 9;
inline constexpr size_t TIMING_SEPARATION = 10;
inline constexpr size_t TIMING_REST = 11;

// Measured sections of one step in milliseconds: the whole step (phases 7 to 29), the
// colony and job phases (14 to 20), group bookkeeping and swaps (21, 22), the unit loop (24)
// and separation (27).
struct StepSectionTimes {
    float total = 0.0f;
    float roles = 0.0f;
    float anchor = 0.0f;
    float movement = 0.0f;
    float separation = 0.0f;
};

}  // namespace vesk

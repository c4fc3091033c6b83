#pragma once
// How many steps the simulation thread owes: the free-running clock of single play and the
// lockstep clock of a network match. Pure arithmetic on elapsed seconds, so the rules can be
// checked without waiting on a wall clock.

#include <cstdint>
#include <limits>

#include "core/clock.h"

namespace vesk::sim_thread {

// One tick: the f32 value of 1/30 s widened to f64 (the step's own dt).
inline constexpr double TICK_SECONDS = static_cast<double>(1.0f / 30.0f);
// No limit on the tick counter.
inline constexpr uint64_t NO_TICK_LIMIT = std::numeric_limits<uint64_t>::max();
// A free-running pass makes at most this many steps, so a stall never freezes publication.
inline constexpr uint32_t MAX_CATCH_UP_STEPS = 8;
// The lockstep world runs this many ticks behind the shared wall clock.
inline constexpr uint64_t LOCKSTEP_DELAY_TICKS = 6;

// The tick a free-running world should have reached after `elapsed_s` seconds of unpaused
// time. A world waiting for a match clock (finite limit) does not advance: 0.
uint64_t free_running_target(uint64_t start_tick, double elapsed_s, uint64_t tick_limit);

// The tick a lockstep world should have reached `since_start_s` seconds after the shared
// start: six ticks behind the wall clock, never beyond the limit.
uint64_t lockstep_target(double since_start_s, uint64_t tick_limit);

// The least time between two lockstep steps: a lagging client steps faster.
std::chrono::nanoseconds lockstep_interval(uint64_t lag);

}  // namespace vesk::sim_thread

/*
 * Turns elapsed seconds into the tick a world should have reached, counting negative time as zero,
 * and picks the least pause between lockstep steps from the lag.
 */
#include "sim_thread/step_clock.h"

#include <algorithm>

#include "core/numeric.h"

namespace vesk::sim_thread {

uint64_t free_running_target(uint64_t start_tick, double elapsed_s, uint64_t tick_limit) {
    if (tick_limit != NO_TICK_LIMIT) return 0;
    const double elapsed = std::max(elapsed_s, 0.0);
    return sat_add(start_tick, sat_cast<uint64_t>(elapsed / TICK_SECONDS));
}

uint64_t lockstep_target(double since_start_s, uint64_t tick_limit) {
    const uint64_t k = sat_cast<uint64_t>(std::max(since_start_s, 0.0) / TICK_SECONDS);
    // The saturating subtraction keeps the target at 0 through the first six ticks; after ten
    // ticks it is 4.
    return std::min(tick_limit, sat_sub(k, LOCKSTEP_DELAY_TICKS));
}

std::chrono::nanoseconds lockstep_interval(uint64_t lag) {
    // The f32 values of 1/30, 1/45 and 1/60 s as durations.
    if (lag < 4) return std::chrono::nanoseconds(33'333'335);
    if (lag < 16) return std::chrono::nanoseconds(22'222'223);
    return std::chrono::nanoseconds(16'666'668);
}

}  // namespace vesk::sim_thread

/*
 * Decides when a game is over and words the result; end_tick acts as a latch, so later calls
 * return nothing.
 */
#include "app/state/match_result.h"

#include <fmt/format.h>

#include "core/env.h"

namespace vesk::app {

std::optional<std::string> match_result_step(MatchEnd& m, uint64_t a, uint64_t b, uint64_t tick, bool match_mode) {
    if (m.end_tick) return std::nullopt;
    if (a > 0 && b > 0) m.both_sides_seen = true;
    // True when exactly one side is at zero. If both reach zero together, only the time limit can
    // still end the game.
    if (m.both_sides_seen && (a == 0) != (b == 0)) {
        m.end_tick = tick;
        const int winner = b > 0 ? 1 : 0;
        return fmt::format("MATCH_RESULT winner=faction{} alive={} enemy_alive=0 tick={}", winner, b > 0 ? b : a, tick);
    }
    if (match_mode) {
        const uint64_t limit = env::get_u64("VESK_MATCH_LIMIT").value_or(DEFAULT_MATCH_LIMIT);
        if (tick > limit) {
            m.end_tick = tick;
            // Equal counts give 2, a draw.
            const int winner = a > b ? 0 : a < b ? 1 : 2;
            return fmt::format("MATCH_RESULT winner=faction{} alive={} enemy_alive={} tick={} reason=timeout", winner,
                               a, b, tick);
        }
    }
    return std::nullopt;
}

}  // namespace vesk::app

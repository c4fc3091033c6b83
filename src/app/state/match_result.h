#pragma once
// The end of a game outside a network match, for scripts that watch the process: a side wins
// when the other's last unit dies after both had units; in match mode a time limit
// (VESK_MATCH_LIMIT ticks, 36,000 by default) ends it too, more live units winning.

#include <cstdint>
#include <optional>
#include <string>

namespace vesk::app {

inline constexpr uint64_t DEFAULT_MATCH_LIMIT = 36000;

struct MatchEnd {
    std::optional<uint64_t> end_tick;  // recorded once
    bool both_sides_seen = false;
};

// One playing frame's check (the frame skips it in a network match). Returns the
// "MATCH_RESULT ..." line (without its line end) when the end is recorded in this frame.
std::optional<std::string> match_result_step(MatchEnd& m, uint64_t alive0, uint64_t alive1, uint64_t tick,
                                             bool match_mode);

}  // namespace vesk::app

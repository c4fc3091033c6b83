#pragma once
// HOPNETTEST's place in the frame, and the live pictures a network match takes without it.

#include <cstdint>
#include <optional>
#include <string>

namespace vesk {
struct AppState;
struct WorldSnapshot;
}

namespace vesk::app {

// The gate's machine, run only in a network match whose clock has started.
void hop_net_frame_step(AppState& app, float dt);

inline constexpr const char* MATCH_LIVE_FOLDER = "works/screenshots/match_live";
inline constexpr uint64_t MATCH_LIVE_FIRST_TICK = 30;
inline constexpr uint64_t MATCH_LIVE_EVERY_TICKS = 600;

// Whether a live picture is due at the tick, after the last one's tick (none before the first).
bool match_live_shot_due(std::optional<uint64_t> last_tick, uint64_t tick);
// "t{:06}.png" of the tick.
std::string match_live_shot_name(uint64_t tick);

// In a network match or match mode, until a match end is recorded and unless HOPNETTEST is
// switched on: requests the frame's end screenshot when one is due, beside any other pending.
void match_live_shots_step(AppState& app, const WorldSnapshot& snap);

}  // namespace vesk::app

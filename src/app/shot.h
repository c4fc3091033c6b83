#pragma once
// `vesk --shot <path>`: one still image of a freshly started world, rendered offscreen and
// written to a file, inside the first resume; no frame runs and no simulation thread starts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "geo/sphere.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

inline constexpr uint32_t MIN_SHOT_EDGE = 64;
inline constexpr int SHOT_WARMUP_FRAMES = 90;

// VESK_SHOTW × VESK_SHOTH when both parse as u32 and both are at least 64.
std::optional<std::pair<uint32_t, uint32_t>> shot_size_from_env();

// Two numbers of a comma-separated list (pieces trimmed, pieces that do not parse dropped);
// none unless exactly two remain.
std::optional<std::pair<double, double>> two_numbers(std::string_view list);

// The focus after a pan of `east` and `north` metres.
DVec3 panned_focus(const DVec3& focus, double east, double north);

// Renders the shot and writes it; the error is the capture's.
Result<void> run_shot(AppState& s, const std::string& path);

}  // namespace vesk::app

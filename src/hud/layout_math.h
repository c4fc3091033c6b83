#pragma once
// The clamp the HUD layouts use: min(hi, max(lo, v)). Unlike std::clamp it is defined when the
// bounds cross (a tiny window), where the upper bound wins.

#include <algorithm>

namespace vesk::hud {

inline float between(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

}  // namespace vesk::hud

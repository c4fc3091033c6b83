#pragma once
// Smoothed unit positions between snapshots: the frame blends, on the unit sphere, from the
// snapshot before the newest to the newest by the time since the newest arrived over the
// measured snapshot interval, up to 20 % past it, so units do not jump once per snapshot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/interp_debug.h"
#include "camera/camera.h"
#include "geo/sphere.h"

namespace vesk::app {

inline constexpr float MAX_BLEND = 1.2f;
// Units that moved less than this between two snapshots stand at the newest position.
inline constexpr double MIN_MOVE_M = 0.06;

struct UnitInterpolation {
    bool off = false;    // VESK_NOINTERP
    bool debug = false;  // VESK_INTERP_DBG
    bool ready = false;  // the first snapshot was taken in
    uint64_t seen_tick = 0;
    Instant changed_at{};
    float interval = 1.0f / 30.0f;
    std::vector<DVec3> prev_positions, prev_headings;
    std::vector<DVec3> cur_positions, cur_headings;
    std::vector<DVec3> positions, headings;  // this frame's, one per snapshot unit
    InterpDebug stats;                       // only while `debug`

    // Takes in the frame's snapshot (tick, positions, headings) and fills `positions` and
    // `headings` for `now`.
    void step(uint64_t tick, const std::vector<DVec3>& p, const std::vector<DVec3>& h, Instant now);
    // The frame's call: `step`, and with `debug` also its cost and the statistics over the
    // units' life states; returns the INTERP_DBG line when one is due.
    std::optional<std::string> frame_step(uint64_t tick, const std::vector<DVec3>& p, const std::vector<DVec3>& h,
                                          const std::vector<uint8_t>& life, Instant now);
    // The blend factor for `now`.
    float alpha(Instant now) const;
};

}  // namespace vesk::app

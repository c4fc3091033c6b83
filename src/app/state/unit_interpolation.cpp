/*
 * Keeps the two newest snapshots and fills one shown position and heading per unit each frame. A
 * changed tick moves the newest arrays into the previous ones and feeds the arrival gap into the
 * running `interval`. `alpha` then turns the time since that arrival into the factor the blend
 * uses. Units are paired by index, and `frame_step` wraps `step` with timing and statistics when
 * `debug` is set.
 */
#include "app/state/unit_interpolation.h"

#include <algorithm>
#include <chrono>

#include <glm/geometric.hpp>

#include "app/state/frame_stats.h"

namespace vesk::app {
namespace {

// Positions are unit vectors, so the metres are divided by the radius to compare with the chord
// between two directions.
constexpr double MIN_STEP = MIN_MOVE_M / R;

// Whether the two vectors differ by at least the 6 cm step (as directions on the sphere).
bool unit_interpolation_moved(const DVec3& p, const DVec3& c) {
    const DVec3 d = c - p;
    return glm::dot(d, d) >= MIN_STEP * MIN_STEP;
}

// Blends along the chord and scales back to unit length; a factor above 1 carries on past `c`.
DVec3 unit_interpolation_blend(const DVec3& p, const DVec3& c, float a) {
    if (!unit_interpolation_moved(p, c)) return c;
    const DVec3 q = p + (c - p) * static_cast<double>(a);
    const double len = glm::length(q);
    // Opposite vectors at a factor of 0.5 cancel to zero length, which has no direction, so the
    // newest stands in.
    return len > 1e-9 ? q / len : c;
}

}  // namespace

float UnitInterpolation::alpha(Instant now) const {
    if (interval <= 0.0001f) return 1.0f;
    // At an interval of 1/30 s the factor reaches its 1.2 cap 40 ms after the snapshot arrived,
    // and the unit then waits there.
    return std::clamp(seconds_between(changed_at, now) / interval, 0.0f, MAX_BLEND);
}

void UnitInterpolation::step(uint64_t tick, const std::vector<DVec3>& p, const std::vector<DVec3>& h, Instant now) {
    if (off) return;
    if (!ready) {
        // With both snapshots equal nothing moves until a second tick arrives.
        prev_positions = cur_positions = p;
        prev_headings = cur_headings = h;
        seen_tick = tick;
        changed_at = now;
        ready = true;
    } else if (tick != seen_tick) {
        // After the swap the old newest is the previous one, and the copy below overwrites the
        // older data.
        std::swap(prev_positions, cur_positions);
        std::swap(prev_headings, cur_headings);
        cur_positions = p;
        cur_headings = h;
        const float d = seconds_between(changed_at, now);
        // A running mean: an interval of 0.0333 s and a gap of 0.05 s give 0.035 s. Gaps under 1
        // ms or from 2 s up are left out, so a pause does not stretch the blend.
        if (d >= 0.001f && d < 2.0f) interval = 0.9f * interval + 0.1f * d;
        seen_tick = tick;
        changed_at = now;
    }
    const float a = alpha(now);
    positions.resize(p.size());
    headings.resize(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        const DVec3 head = i < h.size() ? h[i] : DVec3(0.0);
        if (i < prev_positions.size() && i < cur_positions.size() && unit_interpolation_moved(prev_positions[i], p[i])) {
            positions[i] = unit_interpolation_blend(prev_positions[i], p[i], a);
            headings[i] = i < prev_headings.size() ? unit_interpolation_blend(prev_headings[i], head, a) : head;
        } else {
            // New, or moved less than 6 cm: a unit turning on the spot shows the snapshot's heading.
            positions[i] = p[i];
            headings[i] = head;
        }
    }
}

std::optional<std::string> UnitInterpolation::frame_step(uint64_t tick, const std::vector<DVec3>& p,
                                                         const std::vector<DVec3>& h, const std::vector<uint8_t>& life,
                                                         Instant now) {
    if (off) return std::nullopt;
    if (!debug) {
        step(tick, p, h, now);
        return std::nullopt;
    }
    const auto t0 = std::chrono::steady_clock::now();
    step(tick, p, h, now);
    // Taken before the statistics run, so the cost covers `step` alone.
    const auto spent = std::chrono::steady_clock::now() - t0;
    stats.cost_ns += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
    stats.sample({tick, p, life, prev_positions, cur_positions, positions});
    return stats.report(interval, now);
}

}  // namespace vesk::app

// Queries about units: the nearest free unit, a unit's pose, the units in view and a side's
// last observation.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "bus/bus_query.h"

namespace vesk::bus_query {

// Scans the units of faction 0 in state 0 and keeps the shortest chord to the focus; on a tie the
// lower index stays. The reply is empty without a snapshot or a match.
reply::Unit nearest_free_unit(const WorldSnapshot* s, const DVec3& focus) {
    if (!s) return {};
    std::optional<uint32_t> best;
    double best_d = 0.0;
    // The shortest array bounds the loop, so i is valid in all three.
    const size_t n = std::min({s->normal.size(), s->faction.size(), s->state.size()});
    for (size_t i = 0; i < n; ++i) {
        if (s->faction[i] != 0 || s->state[i] != 0) continue;
        const double d = glm::length(s->normal[i] - focus);
        if (!best || d < best_d) {
            best = static_cast<uint32_t>(i);
            best_d = d;
        }
    }
    if (!best) return {};
    const DVec3 p = s->normal[*best];
    return {best, p, longitude_deg_of(p), latitude_deg_of(p)};
}

reply::Pose unit_pose(const WorldSnapshot* s, uint32_t id) {
    if (!s || id >= s->normal.size()) return {};
    const DVec3 p = s->normal[id];
    return {p, longitude_deg_of(p), latitude_deg_of(p), s->terrain ? s->terrain->height_at(p) : 0.0};
}

reply::Units visible_units(const WorldSnapshot* s, const Camera& camera, std::optional<uint8_t> faction) {
    return visible_units(s, camera.focus, camera.distance, faction);
}

reply::Units visible_units(const WorldSnapshot* s, const DVec3& f, double d, std::optional<uint8_t> faction) {
    reply::Units out;
    if (!s) return out;
    // The view cone is an arc in metres divided by R: a distance of 1000 gives 5000 m, 100 is
    // raised to 3000 and 30000 is cut to 60000.
    const double cone = std::cos(clampf(2.5 * d + 2500.0, 3000.0, 60000.0) / R);
    // Cosine of the angle to the horizon. A larger cosine means a smaller cap, so the larger of
    // the two values is the stricter limit.
    const double horizon = R / (nmax(d, 1.0) + R);
    // A NaN distance makes the cone NaN; the horizon term then decides alone.
    const double threshold = horizon > cone || std::isnan(cone) ? horizon : cone;
    const size_t n = std::min({s->normal.size(), s->faction.size(), s->state.size()});
    for (size_t i = 0; i < n; ++i) {
        if (s->state[i] == UNIT_DEAD) continue;
        if (faction && s->faction[i] != *faction) continue;
        const DVec3 p = s->normal[i];
        // Written as a negation so that a NaN position is skipped too.
        if (!(glm::dot(p, f) >= threshold)) continue;
        out.units.emplace_back(static_cast<uint32_t>(i), p, longitude_deg_of(p), latitude_deg_of(p), s->faction[i]);
    }
    return out;
}

reply::AiScreen ai_screen(const WorldSnapshot* s, uint8_t faction) {
    if (!s) return {};
    // A nonzero faction maps to 1, which keeps the index at 0 or 1.
    return {s->ai_views[faction == 0 ? 0 : 1]};
}

}  // namespace vesk::bus_query

/*
 * Turns snapshot data into marker lines and a camera focus, working on unit vectors from the
 * sphere's centre. The side chosen by order_line_side is meant for build_order_lines, which
 * filters by it and calls hopper_arc for hoppers in automatic flight.
 */
#include "app/state/order_lines.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "world/units.h"

namespace vesk {

std::optional<uint8_t> order_line_side(bool ai_observer, bool llm_plays_side0, uint8_t own_side) {
    if (ai_observer || llm_plays_side0) return std::nullopt;
    return own_side;
}

std::vector<DVec3> hopper_arc(const DVec3& p, const DVec3& t) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const double theta = std::acos(std::clamp(glm::dot(p, t), -1.0, 1.0));
    if (theta <= 1e-7) return {};
    // A flight of 1,000 km gives 40 segments and so 41 points; 100 km would give 4 and is raised
    // to 16.
    const double segments = std::clamp(std::ceil(theta * R / HOPPER_ARC_SEGMENT_M),
                                       static_cast<double>(HOPPER_ARC_MIN_SEGMENTS),
                                       static_cast<double>(HOPPER_ARC_MAX_SEGMENTS));
    const auto n = static_cast<uint32_t>(segments);
    const double s = std::sin(theta);
    std::vector<DVec3> points;
    points.reserve(n + 1);
    for (uint32_t k = 0; k <= n; ++k) {
        const double f = static_cast<double>(k) / static_cast<double>(n);
        // Spherical interpolation: f = 0 gives p, f = 1 gives t, and equal steps of f cover equal
        // angles.
        points.push_back(normalize((std::sin((1.0 - f) * theta) * p + std::sin(f * theta) * t) / s));
    }
    return points;
}

std::vector<MarkerLine> build_order_lines(const WorldSnapshot& snap, std::optional<uint8_t> side) {
    std::vector<MarkerLine> lines;
    if (!side) return lines;
    for (const OrderLine& o : snap.order_lines)
        if (o.faction == *side) lines.push_back({o.anchor, o.points});
    for (const SnapshotHopper& h : snap.hoppers) {
        if (h.faction != *side || h.state != HopperState::AutoFlight) continue;
        auto arc = hopper_arc(h.normal, h.flight_target);
        if (!arc.empty()) lines.push_back({h.flight_target, std::move(arc)});
    }
    return lines;
}

std::optional<DVec3> follow_focus(std::span<const DVec3> positions, std::span<const uint8_t> selected,
                                  std::span<const uint8_t> life) {
    DVec3 sum{0.0};
    bool any = false;
    const size_t n = std::min({positions.size(), selected.size(), life.size()});
    for (size_t i = 0; i < n; ++i) {
        if (!selected[i] || life[i] == UNIT_DEAD) continue;
        sum += positions[i];
        any = true;
    }
    if (!any) return std::nullopt;
    // Only the direction of the sum matters, so it is not divided by the number of units.
    return try_normalize(sum);
}

std::array<float, 4> normalised_frame(glm::vec2 a, glm::vec2 b) {
    // Lets the frame be dragged in any direction: corners (5, 2) and (1, 8) give 1, 2, 5, 8.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace vesk

// Path geometry: the arc–circle test and path simplification against obstacle circles.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/movement/locomotion.h"
#include "simulation/movement/path_chunks.h"
#include "simulation/simulation.h"

namespace vesk {

namespace simulation {

bool near_arc(const DVec3& a, const DVec3& b, const DVec3& x, double r) {
    const DVec3 axb = glm::cross(a, b);
    const double axb_len = glm::length(axb);
    auto chord_r_sq = [r] {
        const double chord_r = 2.0 * std::sin(r / 2.0);
        return chord_r * chord_r;
    };
    if (axb_len < 1e-12) return chord_sq(a, x) < chord_r_sq();
    const DVec3 n = axb / axb_len;
    const double off_line = std::abs(glm::dot(x, n));
    const double end_sq = std::min(chord_sq(a, x), chord_sq(b, x));
    // Neither sine is above its angle (|sin t| ≤ |t|, a little more for rounding): a circle at
    // least r from both the line and the ends is far, and most are, so the sines wait.
    const double r_bound = std::abs(r) * (1.0 + 1e-12);
    if (off_line >= r_bound && end_sq >= r_bound * r_bound) return false;
    const bool near_line = std::sin(r) > off_line;
    const bool near_end = chord_r_sq() > end_sq;
    // Whether x lies beside the arc only picks one of the two answers: when they agree (a
    // circle far from the path, the usual case) the angles are not needed.
    if (near_line == near_end) return near_end;
    const double arc_len = std::atan2(axb_len, std::clamp(glm::dot(a, b), -1.0, 1.0));
    const double along = std::atan2(glm::dot(x, glm::cross(n, a)), glm::dot(x, a));
    if (along >= 0.0 && along <= arc_len) return near_line;
    return near_end;
}

}  // namespace simulation

std::vector<DVec3> Simulation::simplify_path(const std::vector<DVec3>& path, std::span<const Circle> circles) {
    const size_t n = path.size();
    if (n <= 2) return path;

    std::vector<DVec3> kept = collect_step_chunks(path, std::max<size_t>(1, n / 24));
    if (kept.back() != path.back()) kept.push_back(path.back());
    if (circles.empty()) return {kept.front(), kept.back()};

    // Counts one arc test; true when no circle comes near the arc.
    auto clear = [&](const DVec3& from, const DVec3& to) {
        stats[STAT_PATH_TESTS] = sat_add<uint64_t>(stats[STAT_PATH_TESTS], 1);
        uint64_t tested = 0;
        bool blocked = false;
        for (const Circle& c : circles) {
            tested++;
            if (simulation::near_arc(from, to, c.centre, c.radius + unit_radius)) {
                blocked = true;
                break;
            }
        }
        stats[STAT_PATH_CIRCLES] = sat_add(stats[STAT_PATH_CIRCLES], tested);
        return !blocked;
    };

    std::vector<DVec3> out{kept.front()};
    size_t last = 0;
    while (last + 1 < kept.size()) {
        size_t next = last + 1;
        for (size_t j = last + 2; j < kept.size(); j++) {
            if (clear(kept[last], kept[j])) next = j;
        }
        out.push_back(kept[next]);
        last = next;
    }
    return out;
}

}  // namespace vesk

// Group moves: formation places around the target, matching units to places, the shared
// path and flow field of the group; and a single unit's own path around blocking circles.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <set>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "scatter/rocks.h"
#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

// Shell k has radius 3k m and 6k places, so neighbours on a shell stand 2π·3k/6k ≈ 3.14 m apart,
// whatever k is.
constexpr double PLACE_SPACING_M = 3.0;
// Ends the shell search when circles cover the ground: the last shell lies 12285 m out.
constexpr uint64_t MAX_SHELL = 4095;

struct Place {
    glm::dvec2 offset;  // radians along east and north of the target
    DVec3 point;
};

// Appends to the list and leaves what it holds; angle is in radians, so callers divide metres by
// R.
void add_rocks(std::vector<Circle>& circles, uint64_t seed, const DVec3& centre, double angle) {
    for (const scatter::Rock& rock : scatter::rocks_in_radius(seed, centre, angle)) {
        circles.push_back(Circle{rock.centre, rock.radius});
    }
}

DVec3 midpoint_or(const DVec3& a, const DVec3& b) {
    const DVec3 m = normalize(a + b);
    // Opposite points sum to zero and have no midpoint; a stands in for it.
    return std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z) ? m : a;
}

// Counts one straight-path test of the arc a–b; true when some circle blocks it.
bool arc_blocked(std::array<uint64_t, 7>& stats, const DVec3& a, const DVec3& b, std::span<const Circle> circles,
                 double unit_radius) {
    stats[STAT_PATH_TESTS] = sat_add<uint64_t>(stats[STAT_PATH_TESTS], 1);
    uint64_t tested = 0;
    bool blocked = false;
    for (const Circle& c : circles) {
        tested++;
        if (simulation::near_arc(a, b, c.centre, c.radius + unit_radius)) {
            blocked = true;
            break;
        }
    }
    stats[STAT_PATH_CIRCLES] = sat_add(stats[STAT_PATH_CIRCLES], tested);
    return blocked;
}

// n formation places around T: T itself when free, then shells of 6k places every 3k m,
// skipping places inside a circle; a line east of T when the shells run out.
std::vector<Place> formation_places(const DVec3& t, const TangentBasis& tb, size_t n,
                                    std::span<const Circle> circles, double unit_radius) {
    // A chord is slightly shorter than its angle, so comparing it with the angle rho errs towards
    // inside, and needs no trigonometry.
    auto inside = [&](const DVec3& p) {
        for (const Circle& c : circles) {
            const double rho = c.radius + unit_radius;
            if (simulation::chord_sq(p, c.centre) < rho * rho) return true;
        }
        return false;
    };
    std::vector<Place> places;
    places.reserve(n);
    if (!inside(t)) places.push_back({glm::dvec2(0.0), t});
    for (uint64_t k = 1; k <= MAX_SHELL && places.size() < n; k++) {
        const double radius = PLACE_SPACING_M * static_cast<double>(k) / R;
        const uint64_t count = 6 * k;
        // Places run from east towards north. The last shell stops as soon as n is reached, so it
        // may be filled on one side only.
        for (uint64_t i = 0; i < count && places.size() < n; i++) {
            const double theta = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
            const glm::dvec2 offset(radius * std::cos(theta), radius * std::sin(theta));
            const DVec3 p = offset_on_sphere(t, tb.east, tb.north, offset.x, offset.y);
            if (!inside(p)) places.push_back({offset, p});
        }
    }
    // These places skip the circle test, so the loop must end. group_move indexes one place per
    // unit and relies on getting n of them.
    while (places.size() < n) {
        const double x = PLACE_SPACING_M * static_cast<double>(places.size() + 1) / R;
        places.push_back({glm::dvec2(x, 0.0), offset_on_sphere(t, tb.east, tb.north, x, 0.0)});
    }
    return places;
}

}  // namespace

void Simulation::group_move(const DVec3& target, std::span<const uint32_t> requested) {
    // Ids from outside may name units that do not exist; they take no place.
    std::vector<uint32_t> ids;
    ids.reserve(requested.size());
    for (uint32_t u : requested) {
        if (u < units.size()) ids.push_back(u);
    }
    // Leaves before a group id is used up or any state changes; below, n is at least 1 and the sum
    // has members.
    if (ids.empty()) return;
    const size_t n = ids.size();
    const DVec3 t = target;
    const TangentBasis tb = tangent_basis(t);
    DVec3 sum(0.0);
    for (uint32_t u : ids) sum += units.normal[u];
    const DVec3 g = normalize(sum);

    // A copy, so that the rocks added for this move do not stay in the obstacle list.
    std::vector<Circle> circles = obstacles;
    if (rock_seed) {
        const double d_m = ground_distance_m(g, t);
        // Half the distance reaches both ends from the midpoint, and the rest is room for detours:
        // 1000 m and 50 units give 500 + 5 + 600 = 1105 m.
        const double radius_m = std::min(d_m / 2.0 + 0.1 * static_cast<double>(n) + 600.0, 8800.0);
        add_rocks(circles, *rock_seed, midpoint_or(g, t), radius_m / R);
    }

    std::vector<Circle> place_circles;
    // The area taken by the places grows with n, so their reach grows with its root: 100 units
    // give 10 · 3 · 1.4 + 60 = 102 m.
    const double place_reach = (std::sqrt(static_cast<double>(n)) * PLACE_SPACING_M * 1.4 + 60.0) / R;
    for (const Circle& c : circles) {
        if (ground_angle(c.centre, t) < place_reach + c.radius) place_circles.push_back(c);
    }
    const std::vector<Place> places = formation_places(t, tb, n, place_circles, unit_radius);

    // Match units to places front to back, then side to side, in the frame facing the group.
    DVec3 forward = tb.east;
    DVec3 side = tb.north;
    // With the group's centre on the target, or opposite it, no direction leads to the group, and
    // east and north remain.
    if (glm::length(g - glm::dot(t, g) * t) >= 1e-12) {
        // Points from the target back towards the group, so the smallest key is the far side of
        // the target.
        forward = tangent_direction(t, g);
        side = normalize(glm::cross(t, forward));
    }
    auto key_less = [&](const DVec3& a, const DVec3& b) {
        const double fa = glm::dot(forward, a - t);
        const double fb = glm::dot(forward, b - t);
        // Compared exactly: a tolerance would make the order intransitive, which the sort does not
        // allow.
        if (fa != fb) return fa < fb;
        return glm::dot(side, a - t) < glm::dot(side, b - t);
    };
    // Units and places are sorted by the same key and paired by rank, so the leading unit gets the
    // farthest place. Units 100, 103 and 106 m out take places at -3, 0 and +3 m, and nobody has
    // to pass through the others. Equal keys keep the order of the request.
    std::vector<uint32_t> order(ids.begin(), ids.end());
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return key_less(units.normal[a], units.normal[b]); });
    std::vector<size_t> place_order(n);
    std::iota(place_order.begin(), place_order.end(), size_t{0});
    std::stable_sort(place_order.begin(), place_order.end(),
                     [&](size_t a, size_t b) { return key_less(places[a].point, places[b].point); });

    const uint32_t id = next_group_id;
    // Skips 0 when the counter wraps, because group 0 means no group (see unit_is_busy).
    next_group_id = id + 1 == 0 ? 1 : id + 1;

    double farthest_place = 0.0;
    for (const Place& p : places) farthest_place = std::max(farthest_place, ground_distance_m(t, p.point));
    // One radius for the whole group: seven units on open ground fill the target and shell 1, so 3
    // + 50 = 53 m.
    const double arrive = farthest_place + 50.0;

    for (size_t i = 0; i < n; i++) {
        const uint32_t u = order[i];
        const Place& place = places[place_order[i]];
        units.move_target[u] = place.point;
        units.formation_offset[u] = place.offset;
        units.has_move[u] = 1;
        units.attack_unit[u] = -1;
        units.attack_building[u] = -1;
        units.group[u] = id;
        units.group_target[u] = t;
        units.arrive_radius[u] = arrive;
        units.stall_ticks[u] = 0;
        // The largest float, so that any real distance is below it.
        units.best_goal_dist[u] = F32_MAX;
    }

    // After the counter wraps, an old field may still hold this id. Without the erase, the lookup
    // below would find it whenever no new field is built.
    flow_fields.erase(id);
    if (no_flow == 0) {
        double spread = 0.0;
        for (uint32_t u : ids) spread = std::max(spread, ground_distance_m(g, units.normal[u]));
        // The last argument grows with the member farthest from the centre: 40 m for a lone unit,
        // 140 m for a spread of 100 m.
        std::optional<FlowField> field = flowfield::build(t, g, circles, unit_radius, spread + 40.0);
        if (field) flow_fields.insert_or_assign(id, std::move(*field));
    }

    std::vector<DVec3> path{g, t};
    // Only the arc from the group's centre is tested. If it is clear, or no field exists, the path
    // stays the straight line.
    if (!circles.empty() && arc_blocked(stats, g, t, circles, unit_radius)) {
        const auto field = flow_fields.find(id);
        if (field != flow_fields.end()) path = simplify_path(flowfield::trace(field->second, g), circles);
    }

    double progress = std::numeric_limits<double>::max();
    // Fewer than two points give no direction to measure along, so the group's progress keeps the
    // largest double.
    if (path.size() < 2) {
        for (uint32_t u : ids) {
            units.path_progress[u] = 0.0;
            units.lane_offset[u] = 0.0;
        }
    } else {
        double length = 0.0;
        for (size_t i = 0; i + 1 < path.size(); i++) length += ground_angle(path[i], path[i + 1]);
        const DVec3 p0 = path[0];
        const DVec3 along = tangent_direction(p0, path[1]);
        const DVec3 across = normalize(glm::cross(p0, along));
        for (uint32_t u : ids) {
            const DVec3 rel = units.normal[u] - p0;
            // In radians, measured along the first leg only: a unit behind the start gets 0, and
            // none gets more than the whole path.
            units.path_progress[u] = std::clamp(glm::dot(rel, along), 0.0, length);
            units.lane_offset[u] = glm::dot(rel, across);
        }
        // The group is as far along as its rearmost member.
        for (uint32_t u : ids) progress = std::min(progress, units.path_progress[u]);
        if (!std::isfinite(progress)) progress = 0.0;
    }
    group_paths.insert_or_assign(id, std::move(path));
    group_progress.insert_or_assign(id, progress);

    // Drop the shared state of groups that no longer have a moving member.
    std::set<uint32_t> moving;
    // Must come after the loop that sets has_move and group: the new group then counts as moving,
    // and groups its members have just left can be dropped.
    for (size_t u = 0; u < units.size(); u++) {
        if (units.has_move[u] != 0) moving.insert(units.group[u]);
    }
    std::erase_if(flow_fields, [&](const auto& entry) { return !moving.contains(entry.first); });
    std::erase_if(group_paths, [&](const auto& entry) { return !moving.contains(entry.first); });
    std::erase_if(group_progress, [&](const auto& entry) { return !moving.contains(entry.first); });
}

// Clears the old path first, so each early return leaves it empty with only the goal set;
// waypoints are stored only for a blocked straight line.
void Simulation::follow_flow_path(size_t u, const DVec3& goal) {
    units.flow_path[u].clear();
    units.flow_goal[u] = goal;
    const DVec3 p = units.normal[u];

    std::vector<Circle> circles = obstacles;
    // Covers both ends with 120 m to spare: for 300 m the radius is 150 + 120 = 270 m.
    if (rock_seed) add_rocks(circles, *rock_seed, midpoint_or(p, goal), ground_angle(p, goal) / 2.0 + 120.0 / R);
    if (circles.empty() || !arc_blocked(stats, p, goal, circles, unit_radius)) return;

    // This field serves one trace and is not kept in flow_fields.
    const std::optional<FlowField> field = flowfield::build(goal, p, circles, unit_radius, 40.0);
    if (!field) return;
    std::vector<DVec3> path = simplify_path(flowfield::trace(*field, p), circles);
    if (path.size() < 2) return;
    // Stored goal first so that the next waypoint is the last element.
    std::vector<DVec3>& out = units.flow_path[u];
    // Leaves out path[0], where the unit already stands: {p, a, b, goal} is stored as {goal, b,
    // a}. The size test above guarantees at least one waypoint.
    out.assign(path.rbegin(), path.rend() - 1);
}

}  // namespace vesk

/*
 * Chooses for the current camera whether the rocks are hidden, kept or rebuilt, and on a rebuild
 * turns what walk() visits into draw instances and shadow casters. Positions are relative to an
 * anchor under the focus that moves only with a rebuild. The camera values stored at the end of a
 * rebuild are what the next call is judged against.
 */
#include "scatter/render/rock_set.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "scatter/rocks.h"

namespace vesk::scatter {
namespace {

constexpr double ROCK_SET_TWO_PI = 6.283185307179586;
constexpr double FIELD_WIDENING = 1.4;
constexpr double MOVE_SHARE = 0.4;
constexpr double DISTANCE_SHARE = 0.3;
constexpr double GROUND_TOLERANCE_M = 5.0;

// Rocks are gathered out to 1.4 h and kept while the focus moves up to 0.4 h, so at an unchanged
// distance they still reach h around the new focus. At 100 m that is 980 m gathered and 280 m of
// slack. Seed, capacity and terrain are not compared; clearing built forces a rebuild.
bool reusable(const RockSet& s, const Camera& c, double h) {
    return glm::length(c.focus - s.last_focus) <= std::max(MOVE_SHARE * h, 2e-9) &&
           std::abs(c.distance - s.last_distance) <= DISTANCE_SHARE * std::abs(s.last_distance) + 1.0 &&
           std::abs(c.ground - s.last_ground) <= GROUND_TOLERANCE_M;
}

}  // namespace

double rock_query_angle(double distance_m) { return std::min((4.0 * distance_m + 300.0) / R, 0.02); }

std::string rock_debug_line(size_t rocks, double largest_gap_m) {
    return fmt::format(
        "ROCKDBG камней {}, МАКС завышение старой visible_surface_height над terrain = {:.2f} м (столько парили)\n",
        rocks, largest_gap_m);
}

RockStep RockSet::prepare(const Camera& camera, const Terrain& terrain, bool debug,
                          const std::function<std::optional<double>(const DVec3&)>& cap_height) {
    const double d = camera.distance;
    // Hidden leaves the old instances in place, so callers must go by the returned step, not by an
    // empty vector.
    if (d > ROCKS_MAX_DISTANCE_M) return RockStep::Hidden;
    const double h = rock_query_angle(d);
    if (built && reusable(*this, camera, h)) return RockStep::Kept;

    const DVec3 focus = camera.focus;
    anchor = focus * R;
    instances.clear();
    instances.reserve(1'024);
    near_rocks.clear();
    largest_cap_gap = 0.0;
    const double q = std::min(FIELD_WIDENING * h, 1.5);
    walk(seed, focus, q, std::cos(q), [&](const RockSample& rock) {
        if (instances.size() >= capacity) return;
        const DVec3& u = rock.dir;
        const double g = terrain.height_at(u);
        if (debug && cap_height)
            if (const auto c = cap_height(u)) largest_cap_gap = std::max(largest_cap_gap, std::abs(*c - g));
        const double s = rock.radius_m;
        // Takes the first 256 in walk order within range, without sorting by distance.
        if (near_rocks.size() < ROCK_CASTER_MAX && ground_distance_m(u, focus) < ROCK_CASTER_RANGE_M)
            near_rocks.push_back({u, g, static_cast<float>(0.45 * s), static_cast<float>(0.7 * s)});
        const float grey = static_cast<float>(rock.shade);
        // The anchor is subtracted in double, before the cast, because a float holds planet-sized
        // coordinates only in steps of about 0.25 m.
        instances.push_back({glm::vec4(glm::vec3((R + g) * u - anchor), static_cast<float>(s)),
                             glm::vec4(glm::vec3(u), static_cast<float>(ROCK_SET_TWO_PI * rock.rotation_fraction)),
                             glm::vec4(grey, grey, grey, 1.0f)});
    });
    last_focus = focus;
    last_distance = d;
    last_ground = camera.ground;
    built = true;
    return RockStep::Rebuilt;
}

}  // namespace vesk::scatter

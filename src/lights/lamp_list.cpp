/*
 * Picks the lamps for a frame by sorting operational buildings by distance from the camera focus,
 * then walking outwards until 48 are accepted. Buildings out of range or in daylight are passed
 * over without using up a slot. Accepted lamps go into two parallel lists, one for the GPU and one
 * for the CPU.
 */
#include "lights/lamp_list.h"

#include <algorithm>
#include <cmath>

#include "geo/sphere.h"
#include "lights/lamp_table.h"

namespace vesk::lights {
namespace {

struct Candidate {
    const Building* building;
    double distance_m;  // from the camera focus; NaN for a broken direction
};

// NaN distances sort after every number and keep their order among themselves, so the
// comparison stays a strict weak ordering.
bool nearer(const Candidate& a, const Candidate& b) {
    if (std::isnan(a.distance_m)) return false;
    if (std::isnan(b.distance_m)) return true;
    return a.distance_m < b.distance_m;
}

DVec3 unit_sun(const glm::vec3& sun_dir) {
    DVec3 s{sun_dir.x, sun_dir.y, sun_dir.z};
    double inv = 1.0 / std::sqrt(glm::dot(s, s));
    // A zero or NaN sun yields the zero vector, for which night_factor gives about 0.84
    // everywhere.
    if (!std::isfinite(inv) || !(inv > 0.0)) return DVec3{0.0};
    return s * inv;
}

}  // namespace

float night_factor(const DVec3& sun_unit, const DVec3& dir) {
    // Smoothstep over the sine of the sun's elevation, from -0.05 (full night) to 0.15 (day); at
    // 0.05 the result is 0.5.
    double t = std::clamp((glm::dot(sun_unit, dir) + 0.05) / 0.2, 0.0, 1.0);
    return static_cast<float>(1.0 - t * t * (3.0 - 2.0 * t));
}

void collect_lamps(LampFrame& out, const Camera& camera, std::span<const Building> buildings,
                   const Terrain& terrain, const glm::vec3& sun_dir) {
    out.lamps.clear();
    out.sources.clear();
    out.lamps.reserve(LAMP_MAX);
    out.sources.reserve(LAMP_MAX);

    const DVec3 eye = camera.eye();
    const DVec3 sun = unit_sun(sun_dir);
    const DVec3 focus = camera.focus;

    std::vector<Candidate> candidates;
    candidates.reserve(buildings.size());
    for (const Building& b : buildings) {
        if (!b.state.is_operational()) continue;
        candidates.push_back({&b, ground_distance_m(b.normal, focus)});
    }
    // Stable, so equally distant buildings keep snapshot order and the choice at the 48-lamp limit
    // does not depend on the sort.
    std::stable_sort(candidates.begin(), candidates.end(), nearer);

    for (const Candidate& c : candidates) {
        if (out.lamps.size() >= LAMP_MAX) break;
        const Building& b = *c.building;
        const LampKind& kind = lamp_kind(b.kind);
        // Skips rather than stops, because a farther building may have a larger radius. With the
        // camera at 1000 m, a 52 m lamp is kept up to about 1952 m.
        if (c.distance_m > static_cast<double>(kind.radius_m) + 1.5 * camera.distance + 400.0) continue;
        float night = night_factor(sun, b.normal);
        if (night <= 0.02f) continue;
        double ground = terrain.height_at(b.normal);
        double height = ground + mast_height_m(b.kind);
        DVec3 rel = (R + height) * b.normal - eye;
        float strength = kind.strength * night;
        // Push to both lists together: index i must mean the same lamp in each.
        out.lamps.push_back({glm::vec4(glm::vec3(rel), kind.radius_m), glm::vec4(kind.color, strength)});
        out.sources.push_back({b.normal, height, kind.radius_m, strength});
    }
}

LampBlock lamp_block(std::span<const Lamp> lamps) {
    LampBlock block{};
    size_t n = std::min(lamps.size(), LAMP_MAX);
    block.count = glm::vec4(static_cast<float>(n), 0.0f, 0.0f, 0.0f);
    std::copy_n(lamps.begin(), n, block.items.begin());
    return block;
}

}  // namespace vesk::lights

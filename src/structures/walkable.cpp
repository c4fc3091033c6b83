/*
 * Lays a plane through the ramp decks of nearby buildings and finds where the ray from the planet
 * centre through a point crosses them. Gathering builds one frame per building, copies it into a
 * surface for each of its ramps and stores the deck plane there. A height query walks that list,
 * so terrain is sampled while gathering and not per query. Ramp records stay in model metres and
 * are scaled where they are used.
 */
#include "structures/walkable.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "geo/ground_frame.h"

#include "structures/kind_meshes.h"
#include "world/ramp_list.h"

namespace vesk::structures {
namespace {

constexpr double GROUND_LIFT_M = 0.05;  // the same base lift as the drawn building
constexpr double MAX_TILT_DEG = 30.0;

double side_sign(double z) { return z >= 0.0 ? 1.0 : -1.0; }

}  // namespace

bool is_placement_ghost(const Building& b) { return static_cast<uint32_t>(b.state.tag) == 0; }

std::vector<WalkableSurface> walkable_surfaces_near(std::span<const Building> buildings, const DVec3& point,
                                                    double altitude_m, const Terrain& terrain, bool tilt) {
    std::vector<WalkableSurface> out;
    if (altitude_m > SURFACE_MAX_ALTITUDE_M) return out;
    for (const Building& b : buildings) {
        auto ramps = gates::ramp_list(b.kind);
        if (is_placement_ghost(b) || ramps.empty()) continue;
        if (ground_distance_m(b.normal, point) > SURFACE_RADIUS_M) continue;
        DVec3 up = tilt ? fit_to_ground4(b.normal, spec(b.kind).radius_m, R, MAX_TILT_DEG, terrain) : b.normal;
        // The heading loses its part along up, so forward stays perpendicular to it on tilted
        // ground; when nothing is left to normalise, east is taken instead.
        DVec3 forward =
            try_normalize(b.heading - up * glm::dot(b.heading, up)).value_or(tangent_basis(up).east);
        DVec3 right = normalize(glm::cross(up, forward));
        double ground = terrain.height_at(b.normal);
        DVec3 origin = b.normal * (R + ground + GROUND_LIFT_M);
        KindScale scale = kind_scale(b.kind);
        for (const BuildingRamp& r : ramps) {
            out.push_back({origin, right, up, forward, scale.horizontal, scale.vertical, r.x, r.z, r.a, r.b, b.normal});
            out.back().plane = deck_plane(out.back());
        }
    }
    return out;
}

DeckPlane deck_plane(const WalkableSurface& s) {
    double sign = side_sign(s.ramp_z);
    // The deck starts 0.45 inside the ramp's z and runs 8.45 outward while dropping 3: ramp_z = 5
    // spans z 4.55 to 13, and -5 spans -4.55 to -13.
    double inner = s.ramp_z - 0.45 * sign;
    DVec3 slope = s.forward * (8.45 * sign * s.scale_h) + s.up_axis * (-3.0 * s.scale_v);
    DVec3 p0 = s.origin + s.right * (s.ramp_x * s.scale_h) + s.up_axis * (s.deck_height * s.scale_v) +
               s.forward * (inner * s.scale_h);
    DVec3 n = glm::cross(s.right, slope);
    double len = glm::length(n);
    // Written as a negated test so that a NaN length is rejected too.
    if (!(len >= 1e-9)) return {};
    n /= len;
    // The flip must come before d is taken, or the normal and its offset would disagree in sign.
    if (glm::dot(n, s.building_normal) < 0.0) n = -n;
    return {n, glm::dot(n, p0), true};
}

std::optional<double> surface_height_at(std::span<const WalkableSurface> surfaces, const DVec3& p) {
    std::optional<double> best;
    for (const WalkableSurface& s : surfaces) {
        const DeckPlane plane = s.plane ? *s.plane : deck_plane(s);
        if (!plane.ok) continue;
        double sign = side_sign(s.ramp_z);
        double np = glm::dot(plane.n, p);
        if (!(std::abs(np) >= 1e-9)) continue;
        // Solves n · (p·t) = d. Only for a unit p is t the distance from the planet centre, which
        // the height t - R below relies on.
        double t = plane.d / np;
        if (!(t > 0.0)) continue;
        DVec3 hit = p * t;
        double outward = sign * (glm::dot(s.forward, hit - s.origin) - s.ramp_z * s.scale_h);
        double lateral = std::abs(glm::dot(s.right, hit - s.origin) - s.ramp_x * s.scale_h);
        if (!(outward >= -6.0 && outward <= 8.0 * s.scale_h)) continue;
        if (!(lateral <= s.half_width * s.scale_h)) continue;
        double h = t - R;
        if (!best || h > *best) best = h;
    }
    return best;
}

}  // namespace vesk::structures

#pragma once
// Small pure functions on the planet sphere shared by the simulation, renderers, interface and
// self-tests: angles, bearings, tilts that follow the ground and the points in front of a gate.
// Ground-reading helpers take any height source with `height_at(dir)` (the Terrain), so this
// module stays free of the terrain library.

#include <cmath>
#include <concepts>
#include <optional>
#include <utility>

#include <glm/geometric.hpp>

#include "geo/sphere.h"

namespace vesk {

template <class G>
concept HeightSource = requires(const G& g, const DVec3& d) {
    { g.height_at(d) } -> std::convertible_to<double>;
};

// Central angle between two directions, used as given: 2·asin(min(|a − b| / 2, 1)).
inline double chord_angle(const DVec3& a, const DVec3& b) { return ground_angle(a, b); }

// Tilted unit normal for a footprint of half_size metres that follows the ground, at most
// max_tilt_deg from n.
DVec3 tilt_from_heights(const DVec3& n, double half_size, double max_tilt_deg, double h_east, double h_west,
                        double h_north, double h_south);

template <HeightSource G>
DVec3 fit_to_ground4(const DVec3& n, double half_size, double radius_divisor, double max_tilt_deg, const G& ground) {
    const double s = half_size / radius_divisor;
    const TangentBasis b = tangent_basis(n);
    return tilt_from_heights(n, half_size, max_tilt_deg, ground.height_at(normalize(n + s * b.east)),
                             ground.height_at(normalize(n - s * b.east)), ground.height_at(normalize(n + s * b.north)),
                             ground.height_at(normalize(n - s * b.north)));
}

// Lowest and highest ground height at n and on a ring of 8 points `radius` metres around it.
template <HeightSource G>
std::pair<double, double> ground_span(const DVec3& n, double radius, double radius_divisor, const G& ground) {
    const double s = radius / radius_divisor;
    const TangentBasis b = tangent_basis(n);
    double lo = ground.height_at(n), hi = lo;
    for (int k = 0; k < 8; k++) {
        const double theta = static_cast<double>(k) * 6.283185307179586 / 8.0;
        const double h = ground.height_at(normalize(n + s * (std::cos(theta) * b.east + std::sin(theta) * b.north)));
        lo = std::fmin(lo, h);
        hi = std::fmax(hi, h);
    }
    return {lo, hi};
}

namespace geo {

struct BearingDistance {
    float bearing_deg = 0.0f;  // [0, 360), 0 north, 90 east
    double distance_m = 0.0;
};

// Compass bearing and ground distance from one direction to another; when the two coincide
// the bearing follows `fallback` (then north).
BearingDistance bearing_and_distance(const DVec3& from, const DVec3& to, const DVec3& fallback);

}  // namespace geo
}  // namespace vesk

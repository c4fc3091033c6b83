/*
 * Turns four sampled heights into a tilted normal, and two directions into a compass bearing with
 * a distance. Both work along the east and north axes of the tangent basis.
 */
#include "geo/ground_frame.h"

#include <algorithm>

#include "geo/sphere.h"

namespace vesk {

DVec3 tilt_from_heights(const DVec3& n, double half_size, double max_tilt_deg, double h_east, double h_west,
                        double h_north, double h_south) {
    const TangentBasis b = tangent_basis(n);
    double gx = (h_east - h_west) / (2.0 * half_size);
    double gy = (h_north - h_south) / (2.0 * half_size);
    const double q = std::tan(max_tilt_deg * 3.141592653589793 / 180.0);
    const double g = std::sqrt(gx * gx + gy * gy);
    // Scaling both slopes alike limits the steepness but keeps its direction: 0.3 and 0.4 combine
    // to 0.5, so a limit of 0.25 halves both.
    if (g > 1e-9 && g > q) {
        gx *= q / g;
        gy *= q / g;
    }
    return normalize(n - gx * b.east - gy * b.north);
}

namespace geo {

BearingDistance bearing_and_distance(const DVec3& from, const DVec3& to, const DVec3& fallback) {
    const DVec3 a = normalize(from);
    const DVec3 b = normalize(to);
    const double distance = ground_distance_m(a, b);
    const TangentBasis frame = tangent_basis(a);
    DVec3 t = b - glm::dot(a, b) * a;
    // A tangent part of 1e-9 or less, about 3 mm on the ground, is too short to give a direction;
    // opposite points end up here too.
    if (glm::dot(t, t) > 1e-18) {
        t = normalize(t);
    } else {
        // A fallback with no tangent part normalises to NaN, which the next line replaces by
        // north.
        DVec3 f = normalize(fallback - glm::dot(a, fallback) * a);
        t = (std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) ? f : frame.north;
    }
    double deg = std::atan2(glm::dot(t, frame.east), glm::dot(t, frame.north)) * DEG_PER_RAD;
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) deg += 360.0;
    float bearing = static_cast<float>(deg);
    if (bearing >= 360.0f) bearing = 0.0f;  // a tiny negative angle rounds up to 360 in f32
    return {bearing, distance};
}

}  // namespace geo
}  // namespace vesk

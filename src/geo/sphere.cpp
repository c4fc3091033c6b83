#include "geo/sphere.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace vesk {

TangentBasis tangent_basis(const DVec3& n) {
    DVec3 r = std::abs(n.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    DVec3 east = normalize(glm::cross(r, n));
    DVec3 north = normalize(glm::cross(n, east));
    return {east, north};
}

DVec3 unit_of_tiny(const DVec3& v) {
    // Every component is below 2^-511; times 2^600 (exact, a power of two) the smallest
    // subnormal becomes 2^-474 and the largest stays far from overflow, so the square is normal.
    const DVec3 scaled = v * 0x1p600;
    return scaled * (1.0 / glm::length(scaled));
}

DVec3 direction_of_lonlat(double lon_deg, double lat_deg) {
    const double lon = lon_deg * RAD_PER_DEG;
    const double lat = lat_deg * RAD_PER_DEG;
    return {std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)};
}

double longitude_deg_of(const DVec3& d) { return std::atan2(d.x, d.z) * DEG_PER_RAD; }

double latitude_deg_of(const DVec3& d) { return std::asin(std::clamp(d.y, -1.0, 1.0)) * DEG_PER_RAD; }

DVec3 offset_on_sphere(const DVec3& base, const DVec3& e1, const DVec3& e2, double a, double b) {
    return normalize(base + a * e1 + b * e2);
}

EyePose avatar_eye_pose(const DVec3& n, const DVec3& heading, double ground_m, double lift_m, float pitch) {
    EyePose pose;
    pose.eye = n * (R + 1.1 + ground_m + lift_m);
    DVec3 fwd = try_normalize(heading - glm::dot(heading, n) * n).value_or(tangent_basis(n).north);
    double p = static_cast<double>(pitch);
    DVec3 dir = try_normalize(n * std::sin(p) + fwd * std::cos(p)).value_or(fwd);
    pose.target = pose.eye + 100.0 * dir;
    pose.up = n;
    pose.fov_y = 1.2217305f;
    return pose;
}

DVec3 turn_heading_toward(const DVec3& p, const DVec3& h, const DVec3& w, double tau) {
    // East of the tangent basis stands in for a vector with no finite tangent part; the basis
    // costs two normalisations, so it is built only then.
    auto project = [&](const DVec3& v) {
        if (const auto t = try_normalize(v - glm::dot(v, p) * p)) return *t;
        return tangent_basis(p).east;
    };
    const DVec3 hp = project(h);
    const DVec3 wp = project(w);
    const double cos_a = std::clamp(glm::dot(hp, wp), -1.0, 1.0);
    const double angle = std::clamp(std::atan2(glm::dot(glm::cross(hp, wp), p), cos_a), -tau, tau);
    // hp turned within the tangent plane, then put back into it: the turn's rounding must not
    // tilt a heading out of the plane step after step.
    return project(hp * std::cos(angle) + glm::cross(p, hp) * std::sin(angle));
}

}  // namespace vesk

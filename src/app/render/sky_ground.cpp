/*
 * Turns a tick into planet seconds, places the sun and two moons for that time, and finds the
 * ground height the camera follows. The result of sky_time feeds sun_direction and sky_bodies,
 * which both turn about the Y axis by the same angle, so the sun and moons share one rotating
 * frame. Apart from that, ground_target averages terrain around a point and smooth_ground moves
 * the current value towards it. No state is kept here; time and current ground come in as
 * arguments.
 */
#include "app/render/sky_ground.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace vesk::app {

double sky_time(uint64_t tick, bool network_match, std::optional<double> time_of_day, double time_scale) {
    const double t = static_cast<double>(tick);
    if (network_match) return t / 30.0 * 60.0;
    // A time of 0.5 gives t = 0, where sun_direction puts the sun at start_longitude; 0.25 gives
    // -22193.75 s, a quarter of a day earlier.
    if (time_of_day) return (*time_of_day - 0.5) * SOL_SECS;
    return t / 30.0 * time_scale;
}

glm::vec3 sun_direction(double t, double start_longitude) {
    constexpr double TAU = 2.0 * std::numbers::pi;
    const double decl = AXIAL_TILT * std::sin(TAU * t / YEAR_SECS);
    const double hour = -TAU * t / SOL_SECS + start_longitude;
    return glm::vec3(static_cast<float>(std::cos(decl) * std::sin(hour)), static_cast<float>(std::sin(decl)),
                     static_cast<float>(std::cos(decl) * std::cos(hour)));
}

double ground_sample_offset(double distance) { return std::clamp(0.3 * distance, 10.0, 6000.0); }

double ground_target(const Terrain& terrain, const DVec3& n, double distance) {
    // Close to the poles n is almost parallel to the Y axis and their cross product shrinks
    // towards zero, so the X axis takes over.
    const DVec3 ref = std::abs(n.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    const DVec3 e1 = glm::normalize(glm::cross(ref, n));
    const DVec3 e2 = glm::normalize(glm::cross(n, e1));
    const double a = ground_sample_offset(distance) / R;
    double sum = 2.0 * terrain.height_at(n);
    for (const DVec3& off : {e1 * a, -e1 * a, e2 * a, -e2 * a}) sum += terrain.height_at(glm::normalize(n + off));
    return sum / 6.0;
}

double smooth_ground(double current, double target) {
    // A gap of 40 m shrinks to 20 and then 10, while a gap of 60 m closes in one call.
    if (std::abs(target - current) > GROUND_JUMP_M) return target;
    return current + (target - current) * 0.5;
}

namespace {

struct MoonOrbit {
    double radius_m;
    double period_s;
    double cos_i;
    double sin_i;
    double body_radius_m;
};

constexpr MoonOrbit INNER_MOON{9'376'000.0, 27'553.0, 0.999822352380809, 0.018848439715408175, 11'100.0};
constexpr MoonOrbit OUTER_MOON{23'463'000.0, 109'080.0, 0.9995120273540129, 0.031236311796864077, 6'200.0};
constexpr double ATMOSPHERE_TOP_R = 3'380'500.0;

}  // namespace

SkyBodies sky_bodies(double t, const DVec3& eye, const DVec3& focus, double camera_ground, double start_longitude,
                     const glm::vec3& sun, double moon_scale) {
    constexpr double TAU = 2.0 * std::numbers::pi;
    const double turn = -TAU * t / SOL_SECS + start_longitude;
    auto moon = [&](const MoonOrbit& o, glm::vec3& dir, float& radius) {
        const double theta = TAU * t / o.period_s;
        const double x0 = o.radius_m * std::cos(theta) * o.cos_i;
        const double y = -o.radius_m * std::cos(theta) * o.sin_i;
        const double z0 = o.radius_m * std::sin(theta);
        const DVec3 pos(x0 * std::sin(turn) + z0 * std::cos(turn), y, x0 * std::cos(turn) - z0 * std::sin(turn));
        const DVec3 v = pos - eye;
        const double d = std::max(glm::length(v), 1.0);
        dir = glm::vec3(v / d);
        // The limits keep asin in its domain: a huge moon_scale stops at a quarter turn and a
        // negative one at 0.
        radius = static_cast<float>(std::asin(std::min(std::max(moon_scale * o.body_radius_m / d, 0.0), 1.0)));
    };
    SkyBodies out;
    out.sun = sun;
    moon(INNER_MOON, out.inner_moon, out.inner_moon_radius);
    moon(OUTER_MOON, out.outer_moon, out.outer_moon_radius);
    out.vertical = glm::vec3(focus);
    const double r = glm::length(eye);
    const double height = r - R - camera_ground;
    const double x = std::clamp((std::max(height, 0.0) - 20'000.0) / 60'000.0, 0.0, 1.0);
    // A smoothstep: at 35 km x is 0.25 and the result 0.84375.
    out.atmosphere = static_cast<float>(1.0 - x * x * (3.0 - 2.0 * x));
    // Minus the sine of the angle by which the line touching the ATMOSPHERE_TOP_R sphere dips
    // below the horizontal; inside that sphere the root would be of a negative number.
    out.horizon_dip = r > ATMOSPHERE_TOP_R ? static_cast<float>(-std::sqrt(r * r - ATMOSPHERE_TOP_R * ATMOSPHERE_TOP_R) / r)
                                           : 0.0f;
    return out;
}

}  // namespace vesk::app

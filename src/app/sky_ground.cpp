/*
 * Derives the sky's clock and the sun's direction from ticks, and a steadied ground height from
 * the terrain. The ground takes two steps: a weighted average around a point, then a move of the
 * current value towards such a target.
 */
#include "app/sky_ground.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace vesk::app {

double sky_time(uint64_t tick, bool network_match, std::optional<double> time_of_day, double time_scale) {
    const double t = static_cast<double>(tick);
    // A network match ignores both local settings and runs at 60 times real speed: 30 ticks give
    // 60 seconds. A set time of day ignores the tick, so the sky stands still; 0.5 gives 0.
    if (network_match) return t / 30.0 * 60.0;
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
    const DVec3 ref = std::abs(n.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    const DVec3 e1 = glm::normalize(glm::cross(ref, n));
    const DVec3 e2 = glm::normalize(glm::cross(n, e1));
    const double a = ground_sample_offset(distance) / R;
    // The centre counts twice and the four neighbours once, hence the 6: a peak of 100 amid 40s
    // gives 60.
    double sum = 2.0 * terrain.height_at(n);
    for (const DVec3& off : {e1 * a, -e1 * a, e2 * a, -e2 * a}) sum += terrain.height_at(glm::normalize(n + off));
    return sum / 6.0;
}

double smooth_ground(double current, double target) {
    // Large gaps are taken at once; smaller ones halve with each call.
    if (std::abs(target - current) > GROUND_JUMP_M) return target;
    return current + (target - current) * 0.5;
}

}  // namespace vesk::app

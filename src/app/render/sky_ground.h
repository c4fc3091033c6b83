#pragma once
// Sky time, the sun over the planet and the camera's smoothed ground height: what the frame
// works out right after it has an image to draw into.

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "geo/sphere.h"
#include "terrain/terrain.h"

namespace vesk::app {

inline constexpr double SOL_SECS = 88'775.0;
inline constexpr double YEAR_SECS = 59'354'965.0;
inline constexpr double AXIAL_TILT = 0.4396484385773716;
// A ground target further than this is taken at once instead of halving the gap.
inline constexpr double GROUND_JUMP_M = 50.0;

// Planet seconds for a snapshot tick: in a network match one game minute is an hour; a fixed
// time of day (0.5 = noon over the start site) stops the sky; else the time scale applies.
double sky_time(uint64_t tick, bool network_match, std::optional<double> time_of_day, double time_scale);

// The sun direction at sky time t for a start site at longitude `start_longitude` (radians).
glm::vec3 sun_direction(double t, double start_longitude);

// The sampling offset around the focus for a camera distance: clamp(0.3·D, 10, 6000) m.
double ground_sample_offset(double distance);

// (2·h(n) + four heights s metres east, west, north and south) / 6.
double ground_target(const Terrain& terrain, const DVec3& focus, double distance);

// The next ground value: a target further than 50 m at once, else halfway.
double smooth_ground(double current, double target);

// The sun, the two moons and the horizon as the sky draws them.
struct SkyBodies {
    glm::vec3 sun{0.0f, 1.0f, 0.0f};
    float sun_radius = 0.0030543262f;
    glm::vec3 inner_moon{0.0f, 1.0f, 0.0f};
    float inner_moon_radius = 0.0f;
    glm::vec3 outer_moon{0.0f, 1.0f, 0.0f};
    float outer_moon_radius = 0.0f;
    glm::vec3 vertical{0.0f, 1.0f, 0.0f};  // the camera focus direction
    float atmosphere = 1.0f;               // 1 below 20 km, 0 above 80 km
    float horizon_dip = 0.0f;
};

// The sky at sky time t for an eye point (world metres), the focus, the camera ground and the
// start longitude; `moon_scale` enlarges the moons (VESK_MOONBIG).
SkyBodies sky_bodies(double t, const DVec3& eye, const DVec3& focus, double camera_ground, double start_longitude,
                     const glm::vec3& sun, double moon_scale);

}  // namespace vesk::app

#pragma once
// The procedural rock field: every rock follows from a 64-bit seed and the position
// of a small latitude-longitude cell, so any part of the system can ask for the rocks near a
// point and get the same answer. Nothing is stored.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "geo/sphere.h"
#include "scatter/rock.h"
#include "scatter/rock_search.h"

namespace vesk {
struct Terrain;
}

namespace vesk::scatter {

// Band height in radians (75 m) and the bands that hold rocks.
inline constexpr double BAND = 2.212715739784629e-5;
inline constexpr int64_t MAX_BAND = 70988;
// Rocks larger than this radius (metres; the f32 next above 3) block and obstruct.
inline constexpr double LARGE_ROCK_M = 3.0000001192092896;

// One rock as the walk of the field produces it (before a query looks at it).
struct RockSample {
    DVec3 dir{0.0, 1.0, 0.0};
    double radius_m = 0.0;         // half of 22^(f^5) m: 0.5 to 11 m
    double rotation_fraction = 0.0;  // of a full turn
    double shade = 0.0;            // 0.85 .. 1.17
    int64_t band = 0;
    uint64_t cell = 0;
};

// True when a rock of this radius (metres) is an obstacle and a blocker.
inline bool is_large_rock(double radius_m) { return radius_m > LARGE_ROCK_M; }

// The walk of the field around p with search angle q (radians): calls visit for every rock
// whose centre passes n·r >= cos_q, in walk order (bands upward, cells eastward, draw order).
void walk(uint64_t seed, const DVec3& p, double q, double cos_q, const std::function<void(const RockSample&)>& visit);

// A draw instance: position relative to the origin (3), radius m, unit direction (3),
// rotation rad, shade (3 times), 1.0.
using RockInstance = std::array<float, 12>;

// The rock renderer's request for scatter::rock_instances.
struct RockInstanceRequest {
    std::vector<RockInstance> instances;  // appended to while below capacity
    size_t capacity = 0;
    DVec3 origin{0.0, 0.0, 0.0};           // metres from the planet centre
    const Terrain* terrain = nullptr;      // heights of the rocks (required)
    // The drawn globe cap's height under a direction, when the renderer asks for the
    // largest difference to the terrain.
    std::function<std::optional<double>(const DVec3&)> cap_height;
    double max_cap_difference = 0.0;
    // Rocks within near_radius_m of near_point: (direction, surface height, 0.45·radius).
    std::vector<std::array<double, 5>> near;
    DVec3 near_point{0.0, 1.0, 0.0};
    double near_radius_m = 0.0;
};

// Appends the draw instances of all rocks within angle q of centre.
void rock_instances(uint64_t seed, const DVec3& centre, double q, RockInstanceRequest& request);

}  // namespace vesk::scatter

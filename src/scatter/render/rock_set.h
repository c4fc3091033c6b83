#pragma once
// The rocks around the camera when it is near the ground: the rock field's rocks within a
// radius that grows with the orbit distance, as instances relative to a fixed anchor, and the
// rocks nearest the focus as shadow casters. Rebuilt only when the camera has moved beyond
// the reuse tolerances, so a slow pan keeps one set for many frames.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "geo/sphere.h"
#include "terrain/terrain.h"

namespace vesk::scatter {

inline constexpr uint64_t ROCK_SEED = 42;
inline constexpr size_t ROCK_CAPACITY = 6'000;
inline constexpr size_t ROCK_CASTER_MAX = 256;
inline constexpr double ROCKS_MAX_DISTANCE_M = 1'200.0;
inline constexpr double ROCK_CASTER_RANGE_M = 143.0;

// Base relative to the anchor and scale; normal and turn about it; grey tint.
struct RockDraw {
    glm::vec4 pos_scale{0.0f};
    glm::vec4 up_rot{0.0f};
    glm::vec4 tint{1.0f};
};
static_assert(sizeof(RockDraw) == 48);

// A rock near the focus for the near shadow layer: a box of the shadow radius and height.
struct RockCaster {
    DVec3 dir{0.0, 1.0, 0.0};
    double ground = 0.0;
    float radius = 0.0f;
    float height = 0.0f;
};

enum class RockStep : uint8_t { Hidden, Kept, Rebuilt };

struct RockSet {
    uint64_t seed = ROCK_SEED;
    size_t capacity = ROCK_CAPACITY;
    DVec3 anchor{0.0};
    DVec3 last_focus{0.0};
    double last_distance = 0.0;
    double last_ground = 0.0;
    bool built = false;
    std::vector<RockDraw> instances;
    std::vector<RockCaster> near_rocks;
    double largest_cap_gap = 0.0;  // with the debug switch: globe cap against terrain, metres

    // `cap_height` (the globe cap's surface) is asked only while `debug` is on.
    RockStep prepare(const Camera& camera, const Terrain& terrain, bool debug,
                     const std::function<std::optional<double>(const DVec3&)>& cap_height);
};

// Query angle of the rock set for an orbit distance.
double rock_query_angle(double distance_m);

// The VESK_ROCKDBG line of a rebuild.
std::string rock_debug_line(size_t rocks, double largest_gap_m);

}  // namespace vesk::scatter

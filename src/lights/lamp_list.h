#pragma once
// The lamps of a frame: the up to 48 lit lamps nearest the camera focus, as the GPU block
// and as CPU copies for the shadow step.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "terrain/terrain.h"
#include "world/records.h"

namespace vesk::lights {

inline constexpr size_t LAMP_MAX = 48;

// One GPU lamp: pos.xyz camera-relative metres, pos.w radius; color.rgb linear,
// color.w strength already scaled by the night.
struct Lamp {
    glm::vec4 pos{0.0f};
    glm::vec4 color{0.0f};
};
static_assert(sizeof(Lamp) == 32);

// The uniform block "lamps-u": count.x = lamps filled; unused items stay zero.
struct LampBlock {
    glm::vec4 count{0.0f};
    std::array<Lamp, LAMP_MAX> items{};
};
static_assert(sizeof(LampBlock) == 1552);

// CPU copy of a lamp, in the order of the block's items.
struct LampSource {
    DVec3 direction{0.0};
    double height = 0.0;  // above R: ground plus mast
    float radius = 0.0f;
    float strength = 0.0f;
};
static_assert(sizeof(LampSource) == 40);

struct LampFrame {
    std::vector<Lamp> lamps;
    std::vector<LampSource> sources;
};

// 1 when the sun stands well below the building's horizon, 0 from about 8.6° above it.
float night_factor(const DVec3& sun_unit, const DVec3& dir);

// Rebuilds `out` (capacity kept) from the operational buildings in snapshot order.
void collect_lamps(LampFrame& out, const Camera& camera, std::span<const Building> buildings,
                   const Terrain& terrain, const glm::vec3& sun_dir);

// The block the GPU reads for these lamps.
LampBlock lamp_block(std::span<const Lamp> lamps);

}  // namespace vesk::lights

#pragma once
// Obstacle circles as grey cylinders standing on the ground: the 14-sided cylinder mesh and
// one instance per circle, its radius scaling all three axes.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec4.hpp>

#include "geo/sphere.h"
#include "mesh/mesh.h"
#include "terrain/terrain.h"
#include "world/records.h"

namespace vesk::obstacles {

inline constexpr uint32_t CYLINDER_SEGMENTS = 14;
inline constexpr float CYLINDER_HEIGHT = 1.3f;  // in radii

// Foot (camera-relative) and scale (radius in metres); the surface normal.
struct ObstacleInstance {
    glm::vec4 pos_scale{0.0f};
    glm::vec4 up_in{0.0f};
};
static_assert(sizeof(ObstacleInstance) == 32);

// Radius 1, height 1.3, open at the bottom; the lid faces up.
Mesh cylinder_mesh();

// Rebuilds `out` from the first `capacity` circles in list order; radii are angles.
void obstacle_instances(std::vector<ObstacleInstance>& out, std::span<const Circle> circles, const Terrain& terrain,
                        const DVec3& eye, uint64_t capacity);

}  // namespace vesk::obstacles

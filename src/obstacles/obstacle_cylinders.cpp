/*
 * Builds one shared cylinder of radius 1 along the y axis, and the instance data that places a
 * copy of it at each circle. cylinder_mesh supplies the shape once; obstacle_instances refills the
 * caller's vector with a position relative to the eye, a radius and an up direction for each copy.
 */
#include "obstacles/obstacle_cylinders.h"

#include <cmath>

namespace vesk::obstacles {
namespace {

constexpr glm::vec3 SIDE_COLOUR{0.42f, 0.40f, 0.46f};
constexpr glm::vec3 LID_COLOUR{0.55f, 0.54f, 0.6f};
constexpr glm::vec4 NO_ANIMATION{-1.0f, 0.0f, 0.0f, 0.0f};
// The side's vertices come first, two for each of CYLINDER_SEGMENTS + 1 columns, so the lid's
// centre follows at this index. Adding vertices before it in cylinder_mesh would break the lid's
// triangles.
constexpr uint32_t LID_CENTRE = 2 * (CYLINDER_SEGMENTS + 1);

}  // namespace

Mesh cylinder_mesh() {
    Mesh m;
    const float step = 6.2831855f / static_cast<float>(CYLINDER_SEGMENTS);
    // The last column repeats the place of the first, so the index loops can use k + 1 without
    // wrapping round.
    for (uint32_t i = 0; i <= CYLINDER_SEGMENTS; ++i) {
        const float a = static_cast<float>(i) * step;
        const float c = std::cos(a), s = std::sin(a);
        m.vertices.push_back({{c, 0.0f, s}, {c, 0.0f, s}, SIDE_COLOUR, NO_ANIMATION});
        m.vertices.push_back({{c, CYLINDER_HEIGHT, s}, {c, 0.0f, s}, SIDE_COLOUR, NO_ANIMATION});
    }
    // The lid has its own rim vertices because its normals point up, while the side's point
    // outwards.
    m.vertices.push_back({{0.0f, CYLINDER_HEIGHT, 0.0f}, {0.0f, 1.0f, 0.0f}, LID_COLOUR, NO_ANIMATION});
    for (uint32_t i = 0; i <= CYLINDER_SEGMENTS; ++i) {
        const float a = static_cast<float>(i) * step;
        m.vertices.push_back(
            {{std::cos(a), CYLINDER_HEIGHT, std::sin(a)}, {0.0f, 1.0f, 0.0f}, LID_COLOUR, NO_ANIMATION});
    }
    // Even indices are the bottom, odd ones the top: k = 0 gives the triangles 0, 1, 2 and 1, 3,
    // 2.
    for (uint32_t k = 0; k < CYLINDER_SEGMENTS; ++k)
        m.indices.insert(m.indices.end(), {2 * k, 2 * k + 1, 2 * k + 2, 2 * k + 1, 2 * k + 3, 2 * k + 2});
    // (centre, k + 1, k) winds counter-clockwise seen from above, so the culled lid stays.
    for (uint32_t k = 0; k < CYLINDER_SEGMENTS; ++k)
        m.indices.insert(m.indices.end(), {LID_CENTRE, LID_CENTRE + 2 + k, LID_CENTRE + 1 + k});
    return m;
}

void obstacle_instances(std::vector<ObstacleInstance>& out, std::span<const Circle> circles, const Terrain& terrain,
                        const DVec3& eye, uint64_t capacity) {
    out.clear();
    for (const Circle& c : circles) {
        // Circles past the capacity get no instance; those earlier in the span take precedence.
        if (out.size() >= capacity) break;
        const DVec3& u = c.centre;
        const double g = terrain.height_at(u);
        // The eye is subtracted in double and only the difference becomes float, which preserves
        // detail close to the eye.
        out.push_back({glm::vec4(glm::vec3((R + g) * u - eye), static_cast<float>(c.radius * R)),
                       glm::vec4(glm::vec3(u), 0.0f)});
    }
}

}  // namespace vesk::obstacles

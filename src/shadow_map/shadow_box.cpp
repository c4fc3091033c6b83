/*
 * Builds the unit octagonal prism as plain vertex and index arrays, which the instance scales
 * later stretch to a footprint radius and a height. The indices rely on the vertex order: bottom
 * corner k has its top partner at 8 + k.
 */
#include "shadow_map/shadow_box.h"

#include <cmath>

namespace vesk::shadow_map {

std::array<glm::vec3, BOX_VERTEX_COUNT> box_vertices() {
    // Single precision throughout: the 90° vertex keeps cos's rounding (x = -4.73e-8).
    const float pi = 3.14159265f;
    // Corners go out to about 1.082 so that the flat sides, not the corners, lie at distance 1.
    const float circum = 1.0f / std::cos(pi / 8.0f);
    std::array<glm::vec3, BOX_VERTEX_COUNT> out{};
    for (uint32_t k = 0; k < 8; ++k) {
        float angle = float(k) * (pi / 4.0f);
        float x = circum * std::cos(angle);
        float z = circum * std::sin(angle);
        out[k] = {x, 0.0f, z};
        out[8 + k] = {x, 1.0f, z};
    }
    return out;
}

std::array<uint16_t, BOX_INDEX_COUNT> box_indices() {
    std::array<uint16_t, BOX_INDEX_COUNT> out{};
    size_t n = 0;
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        out[n++] = uint16_t(a);
        out[n++] = uint16_t(b);
        out[n++] = uint16_t(c);
    };
    for (uint32_t i = 0; i < 8; ++i) {
        // The last side wraps round: i = 7 joins corner 0.
        uint32_t j = (i + 1) % 8;
        tri(i, 8 + i, 8 + j);
        tri(i, 8 + j, j);
    }
    // Each octagon is a fan from its first corner, six triangles without a centre vertex. With the
    // sides that makes 48 + 36 = 84 indices.
    for (uint32_t k = 0; k < 6; ++k) {
        tri(8, 9 + k, 10 + k);
        tri(0, 2 + k, 1 + k);
    }
    return out;
}

}  // namespace vesk::shadow_map

#pragma once
// The prism every non-unit caster is drawn with: an octagon of inscribed radius 1 standing
// from y = 0 to y = 1, so a building casts with its footprint radius and height as scales.

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

namespace vesk::shadow_map {

inline constexpr uint32_t BOX_VERTEX_COUNT = 16;
inline constexpr uint32_t BOX_INDEX_COUNT = 84;

// Vertices 0..7 the bottom ring, 8..15 the top ring, counter-clockwise seen from +y.
std::array<glm::vec3, BOX_VERTEX_COUNT> box_vertices();
// Eight sides of two triangles, then six top and six bottom triangles interleaved.
std::array<uint16_t, BOX_INDEX_COUNT> box_indices();

}  // namespace vesk::shadow_map

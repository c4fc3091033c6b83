/*
 * Checks triangle lists against their vertices and stamps one anim channel onto the vertices
 * appended since a remembered count.
 */
#include "mesh/mesh.h"

namespace vesk::mesh {

bool is_valid(const Mesh& m) {
    if (m.indices.size() % 3 != 0) return false;
    for (uint32_t i : m.indices)
        if (i >= m.vertices.size()) return false;
    return true;
}

void set_anim_channel(Mesh& m, size_t first, int channel, float value) {
    for (size_t i = first; i < m.vertices.size(); i++) m.vertices[i].anim[channel] = value;
}

}  // namespace vesk::mesh

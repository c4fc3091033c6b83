#include "unit_meshes/unit_facing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

namespace vesk::mesh {
namespace {

using glm::vec3;

// A vertex where the unit shader puts it for a standing unit, in the unit's frame, and the
// direction its surface faces there. Only the handedness of each placement matters: the gait,
// the leg solution and the arm swings are rotations and never turn a triangle over.
struct Placed {
    vec3 pos;
    vec3 out;
};

Placed placed(const MeshVertex& v) {
    if (v.anim.x < 0.0f) return {v.pos, v.normal};  // hull, arms, cargo: the mesh's own frame
    if (v.anim.y < 1.5f) {
        // Leg tubes in the right-handed leg frame (across u, across v, along the bone).
        const float along = v.anim.z;
        if (v.pos.z < -0.5f) return {{v.pos.y, v.pos.x, along}, {v.pos.y, v.pos.x, 0.0f}};  // plate: x → v, y → u
        const vec3 radial(std::cos(v.anim.w), std::sin(v.anim.w), 0.0f);
        const float radius = 0.05f * std::max(v.pos.z, 0.05f);
        return {vec3(v.pos.x, v.pos.y, along) + radial * radius, radial};
    }
    if (v.anim.y < 2.5f) {
        // The foot's frame takes x to forward × up: a mirror of the unit's frame.
        return {{-v.pos.x, v.pos.y, v.pos.z}, {-v.normal.x, v.normal.y, v.normal.z}};
    }
    return {v.pos, v.normal};  // joint spheres: scaled and moved only
}

}  // namespace

void face_outward_as_drawn(Mesh& m) {
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Placed a = placed(m.vertices[m.indices[t]]);
        const Placed b = placed(m.vertices[m.indices[t + 1]]);
        const Placed c = placed(m.vertices[m.indices[t + 2]]);
        const float facing = glm::dot(glm::cross(b.pos - a.pos, c.pos - a.pos), a.out + b.out + c.out);
        // The unit's placement takes x to forward × up, a mirror: counter-clockwise as drawn is
        // clockwise here.
        if (facing > 0.0f) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

}  // namespace vesk::mesh

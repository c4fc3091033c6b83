#pragma once
// The one mesh format of every instanced object: 13-float vertices and a u32 triangle list.
// Everything that moves or changes with state is a marker in `anim`, read by the shaders;
// meshes are built once on the CPU and never changed afterwards.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vesk {

struct MeshVertex {
    glm::vec3 pos;
    glm::vec3 normal;
    glm::vec3 color;
    glm::vec4 anim;
    bool operator==(const MeshVertex&) const = default;
};
static_assert(sizeof(MeshVertex) == 52, "the GPU vertex layout is 13 tightly packed floats");

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    bool operator==(const Mesh&) const = default;
};

// anim.z of ramp geometry; the kind-scale measurement leaves such vertices out.
inline constexpr float RAMP_MARK = -7.0f;

namespace mesh {

// Index count divisible by 3 and every index below the vertex count.
bool is_valid(const Mesh& m);

// Overwrites one anim channel (0..3) of every vertex from `first` to the end.
void set_anim_channel(Mesh& m, size_t first, int channel, float value);

}  // namespace mesh
}  // namespace vesk

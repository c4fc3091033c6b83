#pragma once
// The rocks on the GPU: one instanced draw of the rock mesh for the current rock set; between
// rebuilds only the anchor-to-eye offset of the uniform block changes.

#include <glm/mat4x4.hpp>

#include "core/result.h"
#include "gpu/layer.h"
#include "gpu/scene_program.h"
#include "scatter/render/rock_set.h"

namespace vesk::scatter {

struct RockUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 sun_dir{0.0f};
    glm::vec4 params{0.0f};  // xyz: anchor minus eye
};
static_assert(sizeof(RockUnif) == 96);

struct RockRenderer {
    RockSet set;
    gpu::Buffer vertices{};   // "rock-v"
    gpu::Buffer indices{};    // "rock-i"
    gpu::Buffer instances{};  // "rock-inst", room for the capacity
    gpu::SceneProgram bindings;  // "rock-u", "rock-bl", "rock-bg", "rock-pl" (group 1: the lamps), "rock-shader"
    gpu::RenderPipeline pipeline{};
    uint32_t index_count = 0;
    uint32_t count = 0;

    static Result<RockRenderer> create(const gpu::Device& device, gpu::BindGroupLayout lamp_layout,
                                       gpu::TextureFormat format, uint32_t sample_count, uint64_t seed = ROCK_SEED,
                                       uint64_t capacity = ROCK_CAPACITY);
    // Rebuilds the set when the camera left the tolerances (printing the VESK_ROCKDBG line),
    // uploads it, and writes the block unless the camera is too far for rocks.
    Result<void> prepare(const gpu::Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun,
                         const Terrain& terrain, const std::function<std::optional<double>(const DVec3&)>& cap_height);
    void draw(gpu::RenderPass& pass, gpu::BindGroup lamps) const;
    // Drops the built rocks (the next near frame builds them anew) and draws the field of
    // `seed` from then on; the buffers stay.
    void drop_rocks(uint64_t seed);
    void release(const gpu::Device& device);
};

}  // namespace vesk::scatter

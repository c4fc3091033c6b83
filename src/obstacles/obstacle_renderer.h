#pragma once
// The obstacle cylinders on the GPU, built at world start with the world's obstacle count as
// capacity; circles beyond it are not drawn.

#include <glm/mat4x4.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "gpu/layer.h"
#include "gpu/scene_program.h"
#include "obstacles/obstacle_cylinders.h"

namespace vesk::obstacles {

struct ObstacleUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 sun_dir{0.0f};
    glm::vec4 params{0.0f};
};
static_assert(sizeof(ObstacleUnif) == 96);

struct ObstacleRenderer {
    gpu::Buffer vertices{};   // "obs-v"
    gpu::Buffer indices{};    // "obs-i"
    gpu::Buffer instances{};  // "obs-inst"
    gpu::SceneProgram bindings;  // "obs-u" ...
    gpu::RenderPipeline pipeline{};
    uint64_t capacity = 1;
    uint32_t index_count = 0;
    uint32_t count = 0;
    std::vector<ObstacleInstance> records;

    // `capacity` is at least 1.
    static Result<ObstacleRenderer> create(const gpu::Device& device, uint64_t capacity, gpu::TextureFormat format,
                                           uint32_t sample_count);
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun,
                        std::span<const Circle> circles, const Terrain& terrain);
    Result<void> write_block(const gpu::Queue& queue, const ObstacleUnif& block) const;
    // Uploads `records` as they stand.
    Result<void> upload(const gpu::Queue& queue);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::obstacles

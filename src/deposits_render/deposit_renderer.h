#pragma once
// The deposit patches on the GPU: one indexed draw of the geometry's lists, written into
// buffers made at the worst case of one update.

#include <glm/mat4x4.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "deposits_render/deposit_geometry.h"
#include "gpu/layer.h"
#include "gpu/scene_program.h"

namespace vesk::deposits_render {

struct DepositUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 sun_dir{0.0f};
    glm::vec4 params{0.0f};
};
static_assert(sizeof(DepositUnif) == 96);

struct DepositRenderer {
    DepositGeometry geometry;
    gpu::Buffer vertices{};  // "dep-v"
    gpu::Buffer indices{};   // "dep-i"
    gpu::SceneProgram bindings;  // "dep-u" ...
    gpu::RenderPipeline pipeline{};
    uint32_t count = 0;  // indices of the last update

    static Result<DepositRenderer> create(const gpu::Device& device, gpu::TextureFormat format, uint32_t sample_count);
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun, float time,
                        std::span<const Deposit> deposits, const Terrain& terrain);
    Result<void> write_block(const gpu::Queue& queue, const DepositUnif& block) const;
    // Uploads the geometry's lists as they stand, cut to the buffers.
    Result<void> upload(const gpu::Queue& queue);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::deposits_render

#pragma once
// The engine dust on the GPU: one instanced billboard draw of the pool's live particles.

#include <glm/mat4x4.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "dust/particles.h"
#include "gpu/layer.h"
#include "gpu/scene_program.h"

namespace vesk::dust {

struct DustUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 right{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
};
static_assert(sizeof(DustUnif) == 96);

// The screen's world axes: the first two rows of the view-projection's upper 3×3, normalised,
// else (1, 0, 0) and (0, 1, 0).
DustUnif billboard_block(const glm::mat4& view_proj);

struct DustRenderer {
    DustPool pool;
    std::vector<DustInstance> records;
    gpu::Buffer instances{};  // "dust-inst"
    gpu::SceneProgram bindings;  // "dust-u" ...
    gpu::RenderPipeline pipeline{};
    uint32_t count = 0;

    // Reads VESK_NOSTEAM.
    static Result<DustRenderer> create(const gpu::Device& device, gpu::TextureFormat format, uint32_t sample_count);
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, const WorldSnapshot& snap,
                        const Terrain& terrain, float dt);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::dust

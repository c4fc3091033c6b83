#pragma once
// The blob shadows on the GPU: one instanced quad per spot of the frame's list, drawn after
// the footprints and before the obstacle cylinders.

#include <glm/mat4x4.hpp>

#include "core/result.h"
#include "gpu/layer.h"
#include "gpu/scene_program.h"
#include "shadow_blobs/blob_list.h"

namespace vesk::shadow_blobs {

// The uniform block "blobs-u".
struct BlobUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 sun_dir{0.0f, 1.0f, 0.0f, 0.0f};
    glm::vec4 params{1.0f, 0.0f, 0.0f, 0.0f};  // x: strength 0..1
};
static_assert(sizeof(BlobUnif) == 96);

struct BlobShadows {
    BlobList list;
    gpu::Buffer vertices{};  // "blobs-v", room for BLOB_CAP_MAX spots
    gpu::SceneProgram set;     // "blobs-u" and its bindings, "blobs-shader"
    gpu::RenderPipeline pipeline{};
    uint32_t drawn = 0;

    // Reads VESK_SHADOWCAP for the per-frame spot cap.
    static Result<BlobShadows> create(const gpu::Device& device, gpu::TextureFormat format, uint32_t sample_count);
    // Copies the list and writes the block; strength is clamped to 0..1.
    Result<void> upload(const gpu::Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun,
                        float strength);
    Result<void> upload(const gpu::Queue& queue, const glm::mat4& view_proj, const glm::vec3& sun, float strength);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::shadow_blobs

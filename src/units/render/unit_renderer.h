#pragma once
// The unit renderer: two instanced draws, the full mesh for near units and the reduced mesh
// for far ones, from one buffer holding the near records followed by the far ones.

#include <glm/vec3.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "gpu/layer.h"
#include "units/render/unit_instances.h"

namespace vesk::units {

struct UnitTarget {
    gpu::TextureFormat color_format = gpu::TextureFormat::Bgra8UnormSrgb;
    uint32_t sample_count = 1;
};

struct UnitRenderer {
    gpu::Buffer full_vertices{};  // "unit-v"
    gpu::Buffer full_indices{};   // "unit-i"
    uint32_t full_index_count = 0;
    gpu::Buffer low_vertices{};  // "unit-lod-v"
    gpu::Buffer low_indices{};   // "unit-lod-i"
    uint32_t low_index_count = 0;
    gpu::Buffer instances{};  // "unit-instances"
    gpu::Buffer uniform{};    // "unit-uniform"
    gpu::BindGroupLayout layout{};
    gpu::BindGroup bind_group{};
    gpu::PipelineLayout pipeline_layout{};
    gpu::ShaderModule shader{};
    gpu::RenderPipeline pipeline{};         // "unit-pipeline": no culling
    gpu::RenderPipeline culled_pipeline{};  // "unit-pipeline-culled": back faces culled, for the far mesh
    UnitBatch batch;
    uint32_t near_count = 0;
    uint32_t far_count = 0;

    // Reads VESK_TESSCARGO once. `lamp_layout` is group 1 (the night lamps).
    static Result<UnitRenderer> create(const gpu::Device& device, gpu::BindGroupLayout lamp_layout,
                                       const UnitTarget& target, uint32_t capacity = UNIT_CAPACITY);

    Result<void> write_uniforms(const gpu::Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun_dir,
                                float time_s) const;
    Result<void> write_uniform_block(const gpu::Queue& queue, const UnitUnif& block) const;
    // Culls, builds and uploads this frame's records; prints the VESK_CARGODBG and VESK_SCALECMP lines.
    Result<void> update(const gpu::Queue& queue, const UnitFrameInput& in);
    // Uploads the batch as it stands (near first, then far).
    Result<void> upload(const gpu::Queue& queue);
    void draw(gpu::RenderPass& pass, gpu::BindGroup lamps) const;
    void release(const gpu::Device& device);

    float scale() const { return batch.scale; }
};

}  // namespace vesk::units

#pragma once
// What every transparent effect renderer shares: one uniform buffer at group 0 binding 0 (plus
// any further entries), a triangle-list pipeline without culling that tests depth less-or-equal
// without writing it, and labels made of the renderer's prefix.

#include <string>
#include <vector>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::effects {

struct EffectTarget {
    gpu::TextureFormat color_format = gpu::TextureFormat::Bgra8UnormSrgb;
    uint32_t sample_count = 1;
};

struct EffectPipelineDesc {
    std::string prefix;  // "laser" gives "laser-bl", "laser-pl", "laser-shader", "laser-pipeline"
    const char* shader = nullptr;
    std::vector<gpu::BindGroupLayoutEntry> entries;  // group 0
    std::vector<gpu::VertexBufferLayout> buffers;
    gpu::BlendState blend = gpu::BlendState::premultiplied_alpha_blending();
    EffectTarget target;
};

struct EffectPipeline {
    gpu::BindGroupLayout layout{};
    gpu::PipelineLayout pipeline_layout{};
    gpu::ShaderModule shader{};
    gpu::RenderPipeline pipeline{};

    static Result<EffectPipeline> create(const gpu::Device& device, const EffectPipelineDesc& desc);
    void release(const gpu::Device& device);
};

// A uniform buffer "<prefix>-u" of `size` bytes (uniform and copy destination).
Result<gpu::Buffer> uniform_buffer(const gpu::Device& device, const std::string& prefix, uint64_t size);
// The group-0 entry of a uniform block read by the vertex stage or by both stages.
gpu::BindGroupLayoutEntry uniform_entry(bool fragment_too);

}  // namespace vesk::effects

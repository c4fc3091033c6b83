#pragma once
// What every transparent effect renderer shares: its scene program (the uniform block at group
// 0 binding 0 plus any further entries, pipeline layout and shader) and a blended pipeline
// that tests depth less-or-equal without writing it, all labelled by the renderer's prefix.

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "gpu/layer.h"
#include "gpu/scene_program.h"

namespace vesk::effects {

struct EffectTarget {
    gpu::TextureFormat color_format = gpu::TextureFormat::Bgra8UnormSrgb;
    uint32_t sample_count = 1;
};

struct EffectPipelineDesc {
    std::string prefix;  // "laser" gives "laser-u", "laser-bl", "laser-bg", "laser-pl", "laser-shader", "laser-pipeline"
    const char* shader = nullptr;
    uint64_t uniform_size = 0;
    gpu::UniformGroupExtras group{};  // the block's stages and what group 0 binds after it
    std::vector<gpu::VertexBufferLayout> buffers;
    gpu::BlendState blend = gpu::BlendState::premultiplied_alpha_blending();
    EffectTarget target;
};

struct EffectPipeline {
    gpu::SceneProgram program;
    gpu::RenderPipeline pipeline{};

    const gpu::Buffer& uniform() const { return program.uniforms.buffer; }
    const gpu::BindGroup& bind_group() const { return program.uniforms.bind_group; }

    static Result<EffectPipeline> create(const gpu::Device& device, const EffectPipelineDesc& desc);
    void release(const gpu::Device& device);
};

}  // namespace vesk::effects

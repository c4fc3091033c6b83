#pragma once
// Effect renderers that draw quads share two buffers: a vertex buffer rewritten each frame
// and a fixed index list (two triangles a quad), labelled "{prefix}-v" and "{prefix}-i".

#include <cstdint>
#include <span>
#include <string>

#include "core/result.h"
#include "effects/effect_pipeline.h"
#include "gpu/layer.h"

namespace vesk::effects {

struct QuadBuffers {
    gpu::Buffer vertices{};
    gpu::Buffer indices{};
};

// Both buffers, or neither (what was made is released on failure).
Result<QuadBuffers> create_quad_buffers(const gpu::Device& device, const std::string& prefix, uint64_t vertex_bytes,
                                        std::span<const uint32_t> indices);
// The first `count` indices with the effect's pipeline; nothing when count is 0.
void draw_quads(gpu::RenderPass& pass, const EffectPipeline& pipeline, const gpu::Buffer& vertices,
                const gpu::Buffer& indices, uint32_t count);

}  // namespace vesk::effects

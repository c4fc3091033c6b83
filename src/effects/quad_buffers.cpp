/*
 * Creates the vertex and index buffers of a quad effect and records its indexed draw.
 */
#include "effects/quad_buffers.h"

namespace vesk::effects {

using namespace gpu;

// vertex_bytes is the fixed capacity for the frames to come. CopyDst lets the vertices be
// rewritten; the indices are filled at creation, so they go without it.
Result<QuadBuffers> create_quad_buffers(const Device& device, const std::string& prefix, uint64_t vertex_bytes,
                                        std::span<const uint32_t> indices) {
    QuadBuffers out;
    auto v = device.create_buffer(
        {.label = prefix + "-v", .size = vertex_bytes, .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    if (!v) return std::unexpected(v.error());
    out.vertices = *v;
    auto i = device.create_buffer_init(
        {.label = prefix + "-i", .size = indices.size() * sizeof(uint32_t), .usage = BufferUsage::Index},
        std::as_bytes(indices));
    if (!i) {
        device.release(out.vertices);
        return std::unexpected(i.error());
    }
    out.indices = *i;
    return out;
}

// count is in indices, not quads: at six a quad, 10 quads need 60. Bind group 0 carries the
// effect's uniform block.
void draw_quads(RenderPass& pass, const EffectPipeline& pipeline, const Buffer& vertices, const Buffer& indices,
                uint32_t count) {
    if (count == 0) return;
    pass.set_pipeline(pipeline.pipeline);
    pass.set_bind_group(0, pipeline.bind_group());
    pass.set_vertex_buffer(0, vertices);
    pass.set_index_buffer(indices, IndexFormat::Uint32);
    pass.draw_indexed(count, 1, 0, 0, 0);
}

}  // namespace vesk::effects

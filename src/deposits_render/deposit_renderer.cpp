/*
 * Puts the deposit geometry on the GPU and draws it with one indexed call. After create, an update
 * writes the uniform block, lets the geometry refill its lists and uploads them; draw then uses
 * whatever index count that update left. The count links the two: at zero, draw records nothing.
 */
#include "deposits_render/deposit_renderer.h"

#include <algorithm>

#include "deposits_render/deposit_shader.h"

namespace vesk::deposits_render {

using namespace gpu;

Result<DepositRenderer> DepositRenderer::create(const Device& device, TextureFormat format, uint32_t sample_count) {
    DepositRenderer r;
    // The worst case is 256 detailed and 7,936 simple deposits: 146,432 vertices and 474,624
    // indices. That many vertices is past the 16-bit range, hence the 32-bit indices.
    auto v = device.create_buffer({.label = "dep-v",
                                   .size = VERTEX_CAPACITY * sizeof(DepositVertex),
                                   .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(v);
    r.vertices = *v;
    auto i = device.create_buffer({.label = "dep-i",
                                   .size = INDEX_CAPACITY * sizeof(uint32_t),
                                   .usage = BufferUsage::Index | BufferUsage::CopyDst});
    VESK_TRY(i);
    r.indices = *i;
    auto set = SceneProgram::create(device, "dep", sizeof(DepositUnif), deposit_shader());
    VESK_TRY(set);
    r.bindings = *set;
    // The offsets 0, 16 and 32 follow the three vec4 fields of DepositVertex, and the locations 0
    // to 2 match the shader's inputs; all three places must change together.
    const VertexBufferLayout layout{.array_stride = sizeof(DepositVertex),
                                    .attributes = {{VertexFormat::Float32x4, 0, 0},
                                                   {VertexFormat::Float32x4, 16, 1},
                                                   {VertexFormat::Float32x4, 32, 2}}};
    auto pipe = create_scene_pipeline(device, "dep-pipeline", r.bindings, {layout}, format, sample_count,
                                      BlendState::alpha_blending());
    VESK_TRY(pipe);
    r.pipeline = *pipe;
    r.geometry.vertices.reserve(VERTEX_CAPACITY);
    r.geometry.indices.reserve(INDEX_CAPACITY);
    return r;
}

Result<void> DepositRenderer::update(const Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun,
                                     float time, std::span<const Deposit> deposits, const Terrain& terrain) {
    VESK_TRY(write_block(queue, {camera.view_proj(aspect), glm::vec4(sun, 0.0f), glm::vec4(time, 0.0f, 0.0f, 0.0f)}));
    if (!geometry.update(deposits, terrain, camera.focus, camera.distance, camera.eye())) {
        // The geometry still holds the lists of an earlier update here, so the zero count is what
        // keeps the old patches from being drawn.
        count = 0;
        return {};
    }
    return upload(queue);
}

Result<void> DepositRenderer::write_block(const Queue& queue, const DepositUnif& block) const {
    return queue.write_buffer_of(bindings.uniforms.buffer, 0, std::span(&block, 1));
}

// An empty list is not written at all. The cut to capacity keeps the writes and the later draw
// inside the buffers.
Result<void> DepositRenderer::upload(const Queue& queue) {
    count = static_cast<uint32_t>(std::min<uint64_t>(geometry.indices.size(), INDEX_CAPACITY));
    const size_t vertex_count = std::min<uint64_t>(geometry.vertices.size(), VERTEX_CAPACITY);
    if (vertex_count > 0)
        VESK_TRY(queue.write_buffer_of(vertices, 0, std::span<const DepositVertex>(geometry.vertices.data(), vertex_count)));
    if (count > 0) VESK_TRY(queue.write_buffer_of(indices, 0, std::span<const uint32_t>(geometry.indices.data(), count)));
    return {};
}

void DepositRenderer::draw(RenderPass& pass) const {
    if (count == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bindings.uniforms.bind_group);
    pass.set_vertex_buffer(0, vertices);
    pass.set_index_buffer(indices, IndexFormat::Uint32);
    pass.draw_indexed(count, 1);
}

// The reset also empties the mesh cache and sets the count to zero, so a later draw does nothing
// with the released handles.
void DepositRenderer::release(const Device& device) {
    device.release(pipeline);
    bindings.release(device);
    device.release(indices);
    device.release(vertices);
    *this = DepositRenderer{};
}

}  // namespace vesk::deposits_render

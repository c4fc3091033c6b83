/*
 * Draws the frame's spots as instanced quads. After create has made the buffers and the pipeline,
 * a frame fills list, calls upload to copy it and the uniform block to the GPU, then calls draw
 * inside a render pass. The drawn count taken by upload links the two: draw does not look at list,
 * so spots pushed after upload wait for the next one.
 */
#include "shadow_blobs/blob_shadows.h"

#include <algorithm>

#include <glm/mat4x4.hpp>

#include "core/env.h"
#include "shadow_blobs/blob_shader.h"

namespace vesk::shadow_blobs {

using namespace gpu;

Result<BlobShadows> BlobShadows::create(const Device& device, TextureFormat format, uint32_t sample_count) {
    BlobShadows b;
    // The same variable also caps the shadow map's casters, within other limits: 10000 stays 10000
    // here but becomes 4096 there.
    b.list = BlobList::with_cap(parse_blob_cap(env::get("VESK_SHADOWCAP")));
    // Sized for the largest cap, 16,384 spots of 48 bytes or 786,432 bytes, so the buffer never
    // has to grow with the list.
    auto v = device.create_buffer({.label = "blobs-v",
                                   .size = BLOB_CAP_MAX * sizeof(BlobInstance),
                                   .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(v);
    b.vertices = *v;
    auto set = SceneProgram::create(device, "blobs", sizeof(BlobUnif), blob_shader());
    VESK_TRY(set);
    b.set = *set;
    const BlobUnif first{};
    VESK_TRY(device.queue().write_buffer_of(b.set.uniforms.buffer, 0, std::span(&first, 1)));
    // Offsets 0, 16 and 32 are base, up and lamp of BlobInstance; the locations must match the
    // shader's inputs.
    const VertexBufferLayout spots{.array_stride = sizeof(BlobInstance),
                                   .step_mode = VertexStepMode::Instance,
                                   .attributes = {{VertexFormat::Float32x4, 0, 0},
                                                  {VertexFormat::Float32x4, 16, 1},
                                                  {VertexFormat::Float32x4, 32, 2}}};
    auto pipe = create_scene_pipeline(device, "blobs-pipeline", b.set, {spots}, format, sample_count,
                                      BlendState::alpha_blending());
    VESK_TRY(pipe);
    b.pipeline = *pipe;
    return b;
}

Result<void> BlobShadows::upload(const Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun,
                                 float strength) {
    return upload(queue, camera.view_proj(aspect), sun, strength);
}

Result<void> BlobShadows::upload(const Queue& queue, const glm::mat4& view_proj, const glm::vec3& sun,
                                 float strength) {
    drawn = static_cast<uint32_t>(list.instances.size());
    // An empty list skips the copy, since draw then returns early, but the uniform block below is
    // written either way.
    if (drawn > 0) VESK_TRY(queue.write_buffer_of(vertices, 0, std::span<const BlobInstance>(list.instances)));
    const BlobUnif block{view_proj, glm::vec4(sun, 0.0f),
                         glm::vec4(std::clamp(strength, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f)};
    return queue.write_buffer_of(set.uniforms.buffer, 0, std::span(&block, 1));
}

void BlobShadows::draw(RenderPass& pass) const {
    if (drawn == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, set.uniforms.bind_group);
    pass.set_vertex_buffer(0, vertices);
    pass.draw(6, drawn);
}

void BlobShadows::release(const Device& device) {
    device.release(pipeline);
    set.release(device);
    device.release(vertices);
    *this = BlobShadows{};
}

}  // namespace vesk::shadow_blobs

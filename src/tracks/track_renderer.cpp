/*
 * Keeps the footprint ring and draws it as instanced quads. Each frame, update advances the ring,
 * collects the records to draw and uploads them; draw then uses the count that the upload left
 * behind, so it must follow update. The pipeline and buffers are made once, with the instance
 * buffer sized for a full ring.
 */
#include "tracks/track_renderer.h"

#include <algorithm>
#include <cstdio>

#include "tracks/track_shader.h"

namespace vesk::tracks {

using namespace gpu;

Result<TrackRenderer> TrackRenderer::create(const Device& device, TextureFormat format, uint32_t sample_count) {
    TrackRenderer r;
    // Read once here; update then returns early, though the GPU objects are still created.
    r.disabled = tracks_disabled();
    auto inst = device.create_buffer({.label = "tracks-v",
                                      .size = RING_SIZE * sizeof(TrackInstance),
                                      .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(inst);
    r.instances = *inst;
    auto set = SceneProgram::create(device, "tracks", sizeof(TrackUnif), track_shader());
    VESK_TRY(set);
    r.bindings = *set;
    // All three attributes advance once per instance, 16 bytes apart. No per-vertex data is bound,
    // so the shader has to form the corners from the vertex index.
    const VertexBufferLayout layout{.array_stride = sizeof(TrackInstance),
                                    .step_mode = VertexStepMode::Instance,
                                    .attributes = {{VertexFormat::Float32x4, 0, 0},
                                                   {VertexFormat::Float32x4, 16, 1},
                                                   {VertexFormat::Float32x4, 32, 2}}};
    auto pipe = create_scene_pipeline(device, "tracks-pipeline", r.bindings, {layout}, format, sample_count,
                                      BlendState::alpha_blending());
    VESK_TRY(pipe);
    r.pipeline = *pipe;
    return r;
}

Result<void> TrackRenderer::update(const Queue& queue, const Camera& camera, float aspect, const WorldSnapshot& snap,
                                   std::span<const DVec3> positions, std::span<const DVec3> facings,
                                   const Terrain& terrain, float scale, float time) {
    // Cleared first, so that draw does nothing when tracks are disabled or the uniform write
    // fails.
    count = 0;
    if (disabled) return {};
    VESK_TRY(write_block(queue, {camera.view_proj(aspect), glm::vec4(time, PRINT_LIFE_S, 0.0f, 0.0f)}));
    // The ring must step before its instances are collected, or the records would lag one frame
    // behind.
    ring.step(snap, positions, facings, terrain, camera.focus, scale, time);
    ring.instances(records, camera.eye(), camera.focus, time);
    VESK_TRY(upload(queue));
    if (const std::string line = tracks_debug_line(ring.prints.size(), count, time); !line.empty())
        std::fputs(line.c_str(), stderr);
    return {};
}

Result<void> TrackRenderer::write_block(const Queue& queue, const TrackUnif& block) const {
    return queue.write_buffer_of(bindings.uniforms.buffer, 0, std::span(&block, 1));
}

Result<void> TrackRenderer::upload(const Queue& queue) {
    // The buffer holds RING_SIZE records, so any beyond that are left out of both the upload and
    // the draw.
    count = static_cast<uint32_t>(std::min(records.size(), RING_SIZE));
    if (count > 0) VESK_TRY(queue.write_buffer_of(instances, 0, std::span<const TrackInstance>(records.data(), count)));
    return {};
}

void TrackRenderer::draw(RenderPass& pass) const {
    if (count == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bindings.uniforms.bind_group);
    pass.set_vertex_buffer(0, instances);
    pass.draw(6, count);
}

// The reset also clears the ring and count, so a later draw returns at once.
void TrackRenderer::release(const Device& device) {
    device.release(pipeline);
    bindings.release(device);
    device.release(instances);
    *this = TrackRenderer{};
}

}  // namespace vesk::tracks

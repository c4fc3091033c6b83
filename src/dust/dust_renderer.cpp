/*
 * Draws the particle pool as instanced billboards. An update advances the pool, derives the
 * billboard axes from the camera matrix, turns the particles into eye-relative records and uploads
 * them; draw then issues one instance per record.
 */
#include "dust/dust_renderer.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "dust/dust_shader.h"

namespace vesk::dust {

using namespace gpu;

namespace {

// A zero, infinite or NaN length yields the fallback, so no division can put NaN into the uniform
// block.
glm::vec3 unit_or(const glm::vec3& v, const glm::vec3& fallback) {
    const float len = glm::length(v);
    return std::isfinite(len) && len > 0.0f ? v / len : fallback;
}

}  // namespace

// glm indexes by column first, so these triples are the first two rows of the matrix: the world
// directions of screen right and up, scaled by the projection. Normalising removes the scale; an
// identity matrix gives (1, 0, 0) and (0, 1, 0).
DustUnif billboard_block(const glm::mat4& vp) {
    return {vp, glm::vec4(unit_or({vp[0][0], vp[1][0], vp[2][0]}, {1.0f, 0.0f, 0.0f}), 0.0f),
            glm::vec4(unit_or({vp[0][1], vp[1][1], vp[2][1]}, {0.0f, 1.0f, 0.0f}), 0.0f)};
}

Result<DustRenderer> DustRenderer::create(const Device& device, TextureFormat format, uint32_t sample_count) {
    DustRenderer r;
    r.pool.steam = steam_factor();
    r.pool.particles.reserve(POOL_SIZE);
    r.records.reserve(POOL_SIZE);
    auto inst = device.create_buffer({.label = "dust-inst",
                                      .size = POOL_SIZE * sizeof(DustInstance),
                                      .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(inst);
    r.instances = *inst;
    auto set = SceneProgram::create(device, "dust", sizeof(DustUnif), dust_shader());
    VESK_TRY(set);
    r.bindings = *set;
    const VertexBufferLayout layout{.array_stride = sizeof(DustInstance),
                                    .step_mode = VertexStepMode::Instance,
                                    .attributes = {{VertexFormat::Float32x4, 0, 0}, {VertexFormat::Float32x4, 16, 1}}};
    auto pipe = create_scene_pipeline(device, "dust-pipeline", r.bindings, {layout}, format, sample_count,
                                      BlendState::premultiplied_alpha_blending());
    VESK_TRY(pipe);
    r.pipeline = *pipe;
    return r;
}

Result<void> DustRenderer::update(const Queue& queue, const Camera& camera, float aspect, const WorldSnapshot& snap,
                                  const Terrain& terrain, float dt) {
    // Cleared first so that an early return, with no particles or a failed write, leaves nothing
    // to draw.
    count = 0;
    pool.advance(snap, terrain, camera.focus, dt);
    if (pool.particles.empty()) return {};
    const DustUnif block = billboard_block(camera.view_proj(aspect));
    VESK_TRY(queue.write_buffer_of(bindings.uniforms.buffer, 0, std::span(&block, 1)));
    pool.instances(records, camera.eye());
    count = static_cast<uint32_t>(records.size());
    return queue.write_buffer_of(instances, 0, std::span<const DustInstance>(records));
}

void DustRenderer::draw(RenderPass& pass) const {
    if (count == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bindings.uniforms.bind_group);
    pass.set_vertex_buffer(0, instances);
    // The only vertex buffer steps per instance, so the six vertices of a billboard share one
    // record and differ only by vertex index.
    pass.draw(6, count);
}

void DustRenderer::release(const Device& device) {
    device.release(pipeline);
    bindings.release(device);
    device.release(instances);
    *this = DustRenderer{};
}

}  // namespace vesk::dust

/*
 * Draws all obstacle circles with one instanced call over a shared cylinder mesh. `create` builds
 * the buffers, bindings and pipeline once. Each `update` then writes the uniform block, rebuilds
 * `records` on the CPU and uploads them, which sets the `count` that `draw` reads. So `update` or
 * `upload` must run before `draw` shows anything, and `release` ends the cycle by resetting the
 * object.
 */
#include "obstacles/obstacle_renderer.h"

#include <algorithm>

#include "obstacles/obstacle_shader.h"

namespace vesk::obstacles {

using namespace gpu;

Result<ObstacleRenderer> ObstacleRenderer::create(const Device& device, uint64_t capacity, TextureFormat format,
                                                  uint32_t sample_count) {
    ObstacleRenderer r;
    // An empty world still gets room for one instance, so the buffer never has size zero.
    r.capacity = std::max<uint64_t>(capacity, 1);
    const Mesh mesh = cylinder_mesh();
    auto v = device.create_buffer_init(
        {.label = "obs-v", .size = mesh.vertices.size() * sizeof(MeshVertex), .usage = BufferUsage::Vertex},
        std::as_bytes(std::span(mesh.vertices)));
    VESK_TRY(v);
    r.vertices = *v;
    auto i = device.create_buffer_init(
        {.label = "obs-i", .size = mesh.indices.size() * sizeof(uint32_t), .usage = BufferUsage::Index},
        std::as_bytes(std::span(mesh.indices)));
    VESK_TRY(i);
    r.indices = *i;
    r.index_count = static_cast<uint32_t>(mesh.indices.size());
    // CopyDst is needed here alone among the vertex and index buffers, because `upload` rewrites
    // the instances while the mesh is filled once at creation.
    auto inst = device.create_buffer({.label = "obs-inst",
                                      .size = r.capacity * sizeof(ObstacleInstance),
                                      .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(inst);
    r.instances = *inst;
    auto set = SceneProgram::create(device, "obs", sizeof(ObstacleUnif), obstacle_shader());
    VESK_TRY(set);
    r.bindings = *set;
    // Per-vertex data in slot 0: byte offsets 0, 12 and 24 feed shader locations 0 to 2, position,
    // normal and colour. These must follow the layout of MeshVertex.
    const VertexBufferLayout mesh_layout{.array_stride = sizeof(MeshVertex),
                                         .attributes = {{VertexFormat::Float32x3, 0, 0},
                                                        {VertexFormat::Float32x3, 12, 1},
                                                        {VertexFormat::Float32x3, 24, 2},
                                                        {VertexFormat::Float32x4, 36, 7}}};
    // Slot 1 advances once per cylinder. Offset 0 is `pos_scale` at location 3, offset 16 is
    // `up_in` at location 4, together the 32 bytes of ObstacleInstance.
    const VertexBufferLayout inst_layout{.array_stride = sizeof(ObstacleInstance),
                                         .step_mode = VertexStepMode::Instance,
                                         .attributes = {{VertexFormat::Float32x4, 0, 3},
                                                        {VertexFormat::Float32x4, 16, 4}}};
    auto pipe = create_scene_pipeline(device, "obs-pipeline", r.bindings, {mesh_layout, inst_layout}, format,
                                      sample_count, std::nullopt);
    VESK_TRY(pipe);
    r.pipeline = *pipe;
    // Reserved up front so that rebuilding up to `capacity` records need not reallocate.
    r.records.reserve(r.capacity);
    return r;
}

Result<void> ObstacleRenderer::update(const Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun,
                                      std::span<const Circle> circles, const Terrain& terrain) {
    VESK_TRY(write_block(queue, {camera.view_proj(aspect), glm::vec4(sun, 0.0f), glm::vec4(0.0f)}));
    // Positions are relative to the eye, so they go stale when the camera moves and must be
    // rebuilt along with the matrix.
    obstacle_instances(records, circles, terrain, camera.eye(), capacity);
    return upload(queue);
}

Result<void> ObstacleRenderer::write_block(const Queue& queue, const ObstacleUnif& block) const {
    return queue.write_buffer_of(bindings.uniforms.buffer, 0, std::span(&block, 1));
}

Result<void> ObstacleRenderer::upload(const Queue& queue) {
    // Clamped again because `records` can be filled without `update`; with capacity 10 the buffer
    // holds 320 bytes and an eleventh record would overrun it.
    count = static_cast<uint32_t>(std::min<uint64_t>(records.size(), capacity));
    if (count > 0) VESK_TRY(queue.write_buffer_of(instances, 0, std::span<const ObstacleInstance>(records.data(), count)));
    return {};
}

void ObstacleRenderer::draw(RenderPass& pass) const {
    // Also covers a renderer that was released or never uploaded, whose handles are empty.
    if (count == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bindings.uniforms.bind_group);
    pass.set_vertex_buffer(0, vertices);
    pass.set_vertex_buffer(1, instances);
    pass.set_index_buffer(indices, IndexFormat::Uint32);
    pass.draw_indexed(index_count, count);
}

void ObstacleRenderer::release(const Device& device) {
    device.release(pipeline);
    bindings.release(device);
    device.release(instances);
    device.release(indices);
    device.release(vertices);
    *this = ObstacleRenderer{};
}

}  // namespace vesk::obstacles

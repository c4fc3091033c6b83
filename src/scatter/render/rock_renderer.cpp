/*
 * Draws the rock field as one instanced mesh. create builds the mesh buffers, an instance buffer
 * of fixed capacity and the pipeline. Each frame prepare has to run before draw: it lets the
 * RockSet decide whether rocks are hidden, kept or rebuilt, uploads what changed and sets count,
 * the number of instances draw will use. A count of zero makes draw do nothing, which is how
 * hidden, dropped and released rocks disappear.
 */
#include "scatter/render/rock_renderer.h"

#include <cstdio>

#include "core/env.h"
#include "scatter/render/rock_shader.h"
#include "unit_meshes/unit_meshes.h"

namespace vesk::scatter {

using namespace gpu;

Result<RockRenderer> RockRenderer::create(const Device& device, BindGroupLayout lamp_layout, TextureFormat format,
                                          uint32_t sample_count, uint64_t seed, uint64_t capacity) {
    RockRenderer r;
    r.set.seed = seed;
    r.set.capacity = capacity;
    const Mesh mesh = mesh::rock_mesh();
    auto v = device.create_buffer_init(
        {.label = "rock-v", .size = mesh.vertices.size() * sizeof(MeshVertex), .usage = BufferUsage::Vertex},
        std::as_bytes(std::span(mesh.vertices)));
    VESK_TRY(v);
    r.vertices = *v;
    auto i = device.create_buffer_init(
        {.label = "rock-i", .size = mesh.indices.size() * sizeof(uint32_t), .usage = BufferUsage::Index},
        std::as_bytes(std::span(mesh.indices)));
    VESK_TRY(i);
    r.indices = *i;
    r.index_count = static_cast<uint32_t>(mesh.indices.size());
    // At least one record is allocated even for a capacity of 0, so the buffer never has size
    // zero. CopyDst is needed because prepare rewrites the contents after each rebuild.
    auto inst = device.create_buffer({.label = "rock-inst",
                                      .size = std::max<uint64_t>(capacity, 1) * sizeof(RockDraw),
                                      .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(inst);
    r.instances = *inst;
    auto set = SceneProgram::create(device, "rock", sizeof(RockUnif), rock_shader(), {lamp_layout});
    VESK_TRY(set);
    r.bindings = *set;
    // Offsets follow from the field sizes: three Float32x3 of 12 bytes each put the last attribute
    // at 36. The third number is the shader location; the mesh takes 0, 1, 2 and 7, leaving 3 to 5
    // to the per-instance data, and both must match rock_shader().
    const VertexBufferLayout mesh_layout{.array_stride = sizeof(MeshVertex),
                                         .attributes = {{VertexFormat::Float32x3, 0, 0},
                                                        {VertexFormat::Float32x3, 12, 1},
                                                        {VertexFormat::Float32x3, 24, 2},
                                                        {VertexFormat::Float32x4, 36, 7}}};
    const VertexBufferLayout rock_layout{.array_stride = sizeof(RockDraw),
                                         .step_mode = VertexStepMode::Instance,
                                         .attributes = {{VertexFormat::Float32x4, 0, 3},
                                                        {VertexFormat::Float32x4, 16, 4},
                                                        {VertexFormat::Float32x4, 32, 5}}};
    auto pipe = create_scene_pipeline(device, "rock-pipeline", r.bindings, {mesh_layout, rock_layout}, format,
                                      sample_count, std::nullopt);
    VESK_TRY(pipe);
    r.pipeline = *pipe;
    return r;
}

Result<void> RockRenderer::prepare(const Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun,
                                   const Terrain& terrain,
                                   const std::function<std::optional<double>(const DVec3&)>& cap_height) {
    const bool debug = env::get("VESK_ROCKDBG").has_value();
    const RockStep step = set.prepare(camera, terrain, debug, cap_height);
    // The uniform block and instance buffer keep their old contents here; that is harmless because
    // draw returns early on a zero count.
    if (step == RockStep::Hidden) {
        count = 0;
        return {};
    }
    // Only a rebuild uploads instances. In other visible frames the buffer still holds the current
    // set, and just the uniform block is written.
    if (step == RockStep::Rebuilt) {
        if (debug) std::fputs(rock_debug_line(set.instances.size(), set.largest_cap_gap).c_str(), stderr);
        if (!set.instances.empty())
            VESK_TRY(queue.write_buffer_of(instances, 0, std::span<const RockDraw>(set.instances)));
    }
    // Set in every visible frame, not just after a rebuild, since a hidden frame may have zeroed
    // it while the set stayed valid.
    count = static_cast<uint32_t>(set.instances.size());
    // The eye is subtracted from the anchor before the conversion to glm::vec3, so the shader
    // receives a camera-relative offset and the instances need no rewrite when the camera moves.
    const RockUnif block{camera.view_proj(aspect), glm::vec4(sun, 0.0f),
                         glm::vec4(glm::vec3(set.anchor - camera.eye()), 0.0f)};
    return queue.write_buffer_of(bindings.uniforms.buffer, 0, std::span(&block, 1));
}

void RockRenderer::drop_rocks(uint64_t seed) {
    RockSet fresh;
    fresh.seed = seed;
    // The capacity is carried over because the instance buffer was sized for it in create and is
    // not reallocated here.
    fresh.capacity = set.capacity;
    set = std::move(fresh);
    // Stops draw from showing the old rocks, still in the instance buffer, until prepare runs
    // again.
    count = 0;
}

void RockRenderer::draw(RenderPass& pass, BindGroup lamps) const {
    if (count == 0) return;
    pass.set_pipeline(pipeline);
    // Group 0 is this renderer's uniform block; group 1 must fit the lamp_layout given to create.
    pass.set_bind_group(0, bindings.uniforms.bind_group);
    pass.set_bind_group(1, lamps);
    pass.set_vertex_buffer(0, vertices);
    pass.set_vertex_buffer(1, instances);
    pass.set_index_buffer(indices, IndexFormat::Uint32);
    pass.draw_indexed(index_count, count);
}

// Frees the GPU objects in reverse order of creation, then resets every field, so no stale handle
// or count remains. The set goes too, with its seed and capacity back at their defaults.
void RockRenderer::release(const Device& device) {
    device.release(pipeline);
    bindings.release(device);
    device.release(instances);
    device.release(indices);
    device.release(vertices);
    *this = RockRenderer{};
}

}  // namespace vesk::scatter

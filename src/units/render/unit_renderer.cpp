/*
 * Owns the GPU side of drawing units: the buffers, bind group and pipelines, and the steps that
 * fill and use them. Creation uploads two meshes and allocates one instance buffer; each frame,
 * update rebuilds the CPU batch and hands it to upload, which writes the near records followed by
 * the far ones. Draw relies on the counts stored by the last upload, both for how many instances
 * to issue and for where the far records begin. The uniform block is written by separate calls, so
 * time, camera and sun must be refreshed alongside the records.
 */
#include "units/render/unit_renderer.h"

#include <cstdio>

#include "core/env.h"
#include "gpu/uniform_group.h"
#include "unit_meshes/unit_meshes.h"
#include "units/render/unit_shader.h"

namespace vesk::units {

using namespace gpu;

namespace {

// Fills the caller's handles one at a time as each buffer succeeds, so an error on the index
// buffer returns with the vertex handle already set and the count untouched. The count is what
// draw later passes as the number of indices.
Result<void> upload_mesh(const Device& device, const Mesh& mesh, const char* v_label, const char* i_label, Buffer& v,
                         Buffer& i, uint32_t& count) {
    auto vb = device.create_buffer_init(
        {.label = v_label, .size = mesh.vertices.size() * sizeof(MeshVertex), .usage = BufferUsage::Vertex},
        std::as_bytes(std::span(mesh.vertices)));
    VESK_TRY(vb);
    v = *vb;
    auto ib = device.create_buffer_init(
        {.label = i_label, .size = mesh.indices.size() * sizeof(uint32_t), .usage = BufferUsage::Index},
        std::as_bytes(std::span(mesh.indices)));
    VESK_TRY(ib);
    i = *ib;
    count = static_cast<uint32_t>(mesh.indices.size());
    return {};
}

}  // namespace

Result<UnitRenderer> UnitRenderer::create(const Device& device, BindGroupLayout lamp_layout, const UnitTarget& target,
                                          uint32_t capacity) {
    UnitRenderer r;
    auto full = upload_mesh(device, mesh::unit_mesh(), "unit-v", "unit-i", r.full_vertices, r.full_indices,
                            r.full_index_count);
    VESK_TRY(full);
    auto low = upload_mesh(device, mesh::unit_mesh_low(), "unit-lod-v", "unit-lod-i", r.low_vertices, r.low_indices,
                           r.low_index_count);
    VESK_TRY(low);
    // The capacity set here also sizes the instance buffer below, so the CPU batch and the GPU
    // allocation share one limit.
    r.batch.capacity = capacity;
    r.batch.scale = measured_unit_scale();
    r.batch.cargo = cargo_override(env::get("VESK_TESSCARGO"));
    // Each list reserves the full capacity because the split between near and far shifts from
    // frame to frame; neither reallocates until it outgrows that size.
    r.batch.near.reserve(capacity);
    r.batch.far.reserve(capacity);
    // Near and far records share this allocation, so their sum has to fit in it: the default 14288
    // records of 96 bytes take 1,371,648 bytes. CopyDst is needed because upload writes into it
    // through the queue.
    auto inst = device.create_buffer({.label = "unit-instances",
                                      .size = uint64_t{capacity} * sizeof(UnitInstance),
                                      .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(inst);
    r.instances = *inst;
    auto u = create_uniform_group(device, sizeof(UnitUnif), {"unit-uniform", "unit-bl", "unit-bg"});
    VESK_TRY(u);
    r.uniform = u->buffer;
    r.layout = u->layout;
    r.bind_group = u->bind_group;
    // The position in this list is the group number: the uniforms are group 0 and the lamps group
    // 1, matching the indices draw binds.
    auto pl = device.create_pipeline_layout({.label = "unit-pl", .bind_group_layouts = {r.layout, lamp_layout}});
    VESK_TRY(pl);
    r.pipeline_layout = *pl;
    auto sh = device.create_shader_module({.label = "unit-shader", .code = unit_shader()});
    VESK_TRY(sh);
    r.shader = *sh;
    // Three vec3 fields of 12 bytes put the vec4 at offset 36. Locations 0, 1, 2 and 7 are the
    // shader's pos, normal, color and anim, so a change to MeshVertex has to be repeated here and
    // in the GLSL.
    const VertexBufferLayout mesh_layout{.array_stride = sizeof(MeshVertex),
                                         .attributes = {{VertexFormat::Float32x3, 0, 0},
                                                        {VertexFormat::Float32x3, 12, 1},
                                                        {VertexFormat::Float32x3, 24, 2},
                                                        {VertexFormat::Float32x4, 36, 7}}};
    VertexBufferLayout instance_layout{.array_stride = sizeof(UnitInstance), .step_mode = VertexStepMode::Instance};
    // The gap at 7 is deliberate numbering: that location belongs to the mesh's anim attribute.
    // The order follows the fields of UnitInstance, for example i = 4 gives offset 64 and location
    // 8, which is contact_in.
    const uint32_t locations[6] = {3, 4, 5, 6, 8, 9};
    for (uint32_t i = 0; i < 6; ++i) instance_layout.attributes.push_back({VertexFormat::Float32x4, 16u * i, locations[i]});
    // Both pipelines differ only in label and cull mode, so draw can switch between them while
    // keeping the same buffers and bind groups layout. Depth is tested and written in both, which
    // lets the near and far meshes hide each other whatever their draw order.
    const auto make_pipeline = [&](const char* label, CullMode cull) {
        return device.create_render_pipeline(
            {.label = label,
             .layout = r.pipeline_layout,
             .vertex = {.module = r.shader, .buffers = {mesh_layout, instance_layout}},
             .primitive = {.front_face = FrontFace::Ccw, .cull_mode = cull},
             .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                                .depth_write_enabled = true,
                                                .depth_compare = CompareFunction::Less},
             .multisample = {.count = target.sample_count},
             .fragment = FragmentState{.module = r.shader, .targets = {{.format = target.color_format}}}});
    };
    auto pipe = make_pipeline("unit-pipeline", CullMode::None);
    VESK_TRY(pipe);
    r.pipeline = *pipe;
    auto culled = make_pipeline("unit-pipeline-culled", CullMode::Back);
    VESK_TRY(culled);
    r.culled_pipeline = *culled;
    return r;
}

// The shader multiplies time by the gait rate and the walk amount, so at full walk 0.3 s ×
// 20.943952 advances the phase by one full turn. The sun direction may have any nonzero length,
// since the fragment stage normalises it.
Result<void> UnitRenderer::write_uniforms(const Queue& queue, const Camera& camera, float aspect,
                                          const glm::vec3& sun_dir, float time_s) const {
    return write_uniform_block(queue, {camera.view_proj(aspect), glm::vec4(sun_dir, 0.0f),
                                       glm::vec4(time_s, GAIT_RATE, 0.0f, 0.0f)});
}

Result<void> UnitRenderer::write_uniform_block(const Queue& queue, const UnitUnif& block) const {
    return queue.write_buffer(uniform, 0, std::as_bytes(std::span(&block, 1)));
}

Result<void> UnitRenderer::update(const Queue& queue, const UnitFrameInput& in) {
    // The rebuild comes first because the debug lines, the counts and the upload below all read
    // the batch it leaves behind.
    batch.rebuild(in);
    if (env::flag("VESK_CARGODBG")) std::fputs(cargo_debug_line(*in.snapshot, batch).c_str(), stderr);
    near_count = static_cast<uint32_t>(batch.near.size());
    far_count = static_cast<uint32_t>(batch.far.size());
    // The flag is tested first, so the snapshot is only looked at here when the line was asked
    // for; a snapshot without normals prints nothing.
    if (env::flag("VESK_SCALECMP") && !in.snapshot->normal.empty())
        std::fputs(scale_compare_line(*in.snapshot, *in.camera, batch).c_str(), stderr);
    return upload(queue);
}

// Can be called without update when the batch was filled some other way. Empty lists skip their
// write and leave old bytes in the buffer, which draw does not reach because the counts are
// already zero.
Result<void> UnitRenderer::upload(const Queue& queue) {
    near_count = static_cast<uint32_t>(batch.near.size());
    far_count = static_cast<uint32_t>(batch.far.size());
    if (near_count > 0) {
        auto w = queue.write_buffer(instances, 0, std::as_bytes(std::span(batch.near)));
        VESK_TRY(w);
    }
    if (far_count > 0) {
        // The far block starts right after the near one: with 10 near records it begins at byte
        // 960. Draw computes the same offset from near_count, so the two must change together.
        auto w = queue.write_buffer(instances, uint64_t{near_count} * sizeof(UnitInstance),
                                    std::as_bytes(std::span(batch.far)));
        VESK_TRY(w);
    }
    return {};
}

// Records the near draw with the full mesh, then the far draw with the reduced mesh in two parts.
// It expects the instance and uniform buffers to have been written beforehand.
void UnitRenderer::draw(RenderPass& pass, BindGroup lamps) const {
    if (near_count + far_count == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bind_group);
    pass.set_bind_group(1, lamps);
    if (near_count > 0) {
        pass.set_vertex_buffer(0, full_vertices);
        pass.set_vertex_buffer(1, instances, 0);
        pass.set_index_buffer(full_indices, IndexFormat::Uint32);
        pass.draw_indexed(full_index_count, near_count);
    }
    if (far_count > 0) {
        // Thousands of far units are mostly triangle set-up on a software device. The reduced
        // mesh's boxes are closed, so culling their back faces leaves the picture as it was; the
        // open leg tubes after them keep both sides.
        pass.set_vertex_buffer(0, low_vertices);
        // Binding the buffer at the far block's byte offset lets the far draws count their
        // instances from zero.
        pass.set_vertex_buffer(1, instances, uint64_t{near_count} * sizeof(UnitInstance));
        pass.set_index_buffer(low_indices, IndexFormat::Uint32);
        pass.set_pipeline(culled_pipeline);
        pass.set_bind_group(0, bind_group);
        pass.set_bind_group(1, lamps);
        pass.draw_indexed(mesh::UNIT_LOW_CLOSED_INDICES, far_count);
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, bind_group);
        pass.set_bind_group(1, lamps);
        // Starts at the index where the closed boxes end and draws the rest. The reduced mesh must
        // therefore keep its boxes first and hold at least UNIT_LOW_CLOSED_INDICES indices, or the
        // unsigned subtraction would wrap.
        pass.draw_indexed(low_index_count - mesh::UNIT_LOW_CLOSED_INDICES, far_count, mesh::UNIT_LOW_CLOSED_INDICES);
    }
}

// Releases in the reverse of the order of creation, so the pipelines go before the layouts and
// shader they were built from. The final reset clears handles, counts and batch, so a later draw
// returns early and create has to run again before further use.
void UnitRenderer::release(const Device& device) {
    device.release(culled_pipeline);
    device.release(pipeline);
    device.release(shader);
    device.release(pipeline_layout);
    device.release(bind_group);
    device.release(layout);
    device.release(uniform);
    device.release(instances);
    device.release(low_indices);
    device.release(low_vertices);
    device.release(full_indices);
    device.release(full_vertices);
    *this = UnitRenderer{};
}

}  // namespace vesk::units

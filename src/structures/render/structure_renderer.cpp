/*
 * Owns the GPU side of structure drawing: the meshes, one instance buffer shared by all draws, the
 * uniform block and three pipelines. Creation builds these once; each frame then writes the
 * uniforms and the rebuilt records, and drawing replays the batch's draw list over them. Writing
 * and drawing share the batch, so a draw shows the records of the last write and must come after
 * it. Everything created here is given back through release, which needs the same device.
 */
#include "structures/render/structure_renderer.h"

#include "gpu/uniform_group.h"
#include "mesh/primitives.h"
#include "structures/kind_meshes.h"
#include "structures/render/structure_shaders.h"

namespace vesk::structures {

using namespace gpu;

namespace {

// Buffer sizes are in bytes while index_count is in indices: 36 indices take 144 bytes and are
// drawn with a count of 36.
Result<GpuMesh> upload(const Device& device, const Mesh& mesh, const char* v_label, const char* i_label) {
    GpuMesh out;
    auto v = device.create_buffer_init(
        {.label = v_label, .size = mesh.vertices.size() * sizeof(MeshVertex), .usage = BufferUsage::Vertex},
        std::as_bytes(std::span(mesh.vertices)));
    VESK_TRY(v);
    out.vertices = *v;
    auto i = device.create_buffer_init(
        {.label = i_label, .size = mesh.indices.size() * sizeof(uint32_t), .usage = BufferUsage::Index},
        std::as_bytes(std::span(mesh.indices)));
    VESK_TRY(i);
    out.indices = *i;
    out.index_count = static_cast<uint32_t>(mesh.indices.size());
    return out;
}

// The mesh is reset after its buffers are released, so no stale handle or index count stays
// behind.
void release_mesh(const Device& device, GpuMesh& m) {
    device.release(m.vertices);
    device.release(m.indices);
    m = {};
}

// Capacity counts records, so 256 of them take 32,768 bytes; widening it first keeps the product
// out of 32-bit arithmetic. CopyDst is needed because write_frame fills the buffer through the
// queue.
Result<Buffer> instance_buffer(const Device& device, uint32_t capacity) {
    return device.create_buffer({.label = "struct-inst",
                                 .size = uint64_t{capacity} * sizeof(StructureInstance),
                                 .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
}

}  // namespace

// The steps follow their dependencies: the uniform group yields the layout that the pipeline
// layout needs, and that in turn is shared by all three pipelines. The lamp group later given to
// draw has to fit `lamp_layout`, and the pass has to fit `target`.
Result<StructureRenderer> StructureRenderer::create(const Device& device, BindGroupLayout lamp_layout,
                                                    const StructureTarget& target) {
    StructureRenderer r;
    for (size_t k = 0; k < BUILDING_KIND_COUNT; ++k) {
        // Meshes and scales are stored by position in ALL_BUILDING_KINDS but looked up by the
        // kind's numeric value, so that table must stay in enum order.
        const BuildingKind kind = ALL_BUILDING_KINDS[k];
        auto m = upload(device, building_mesh(kind), "struct-v", "struct-i");
        VESK_TRY(m);
        r.meshes[k] = *m;
        const KindScale s = kind_scale(kind);
        r.scales[k] = {static_cast<float>(s.vertical), static_cast<float>(s.horizontal)};
    }
    auto ring = upload(device, mesh::progress_ring(), "ring-v", "ring-i");
    VESK_TRY(ring);
    r.ring = *ring;
    auto pillars = upload(device, mesh::building_pillars(), "pillars-v", "pillars-i");
    VESK_TRY(pillars);
    r.pillars = *pillars;
    // Sizing the buffer from batch.capacity makes it agree with the batch's own growth test, which
    // reports a replacement only once the count passes that number.
    auto inst = instance_buffer(device, r.batch.capacity);
    VESK_TRY(inst);
    r.instances = *inst;
    auto u = create_uniform_group(device, sizeof(StructureUnif), {"struct-u", "struct-bl", "struct-bg"});
    VESK_TRY(u);
    r.uniform = u->buffer;
    r.layout = u->layout;
    r.bind_group = u->bind_group;
    auto pl = device.create_pipeline_layout({.label = "struct-pl", .bind_group_layouts = {r.layout, lamp_layout}});
    VESK_TRY(pl);
    r.pipeline_layout = *pl;

    // Three vec3 of 12 bytes put the vec4 at offset 36. The last number of each row is the shader
    // location (pos 0, normal 1, color 2, anim 7), so a change to MeshVertex has to be made here
    // and in the GLSL inputs too.
    const VertexBufferLayout mesh_layout{.array_stride = sizeof(MeshVertex),
                                         .attributes = {{VertexFormat::Float32x3, 0, 0},
                                                        {VertexFormat::Float32x3, 12, 1},
                                                        {VertexFormat::Float32x3, 24, 2},
                                                        {VertexFormat::Float32x4, 36, 7}}};
    VertexBufferLayout instance_layout{.array_stride = sizeof(StructureInstance), .step_mode = VertexStepMode::Instance};
    const uint32_t locations[8] = {3, 4, 5, 6, 8, 9, 10, 11};
    // Field i of StructureInstance starts at 16 * i: scale2, at index 5, has offset 80 and
    // location 9. Location 7 is left out because the mesh's anim uses it.
    for (uint32_t i = 0; i < 8; ++i) instance_layout.attributes.push_back({VertexFormat::Float32x4, 16u * i, locations[i]});

    // One row per pipeline; `out` points into the local renderer, so each finished pipeline lands
    // in its field before the renderer is returned.
    struct Stage {
        const char* shader_label;
        std::string code;
        const char* pipeline_label;
        bool depth_write;
        CompareFunction compare;
        RenderPipeline* out;
    };
    // The ring tests depth without writing it, so its translucent pixels do not block what is
    // drawn after it.
    Stage stages[3] = {
        {"struct-shader", structure_shader(), "struct-pipeline", true, CompareFunction::Less, &r.pipeline},
        {"pillars-shader", pillars_shader(), "pillars-pipeline", true, CompareFunction::Less, &r.pillars_pipeline},
        {"ring-shader", ring_shader(), "ring-pipeline", false, CompareFunction::LessEqual, &r.ring_pipeline},
    };
    for (size_t s = 0; s < 3; ++s) {
        auto sh = device.create_shader_module({.label = stages[s].shader_label, .code = stages[s].code});
        VESK_TRY(sh);
        r.shaders[s] = *sh;
        // All three pipelines take the same two vertex buffers, which lets draw keep the instance
        // buffer bound across pipeline switches. Blending is on for all: opaque fragments output
        // alpha 1 and ghosts 0.42, so buildings and ghosts can share a pipeline. The pass needs a
        // Depth32Float attachment.
        auto pipe = device.create_render_pipeline(
            {.label = stages[s].pipeline_label,
             .layout = r.pipeline_layout,
             .vertex = {.module = *sh, .buffers = {mesh_layout, instance_layout}},
             .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                                .depth_write_enabled = stages[s].depth_write,
                                                .depth_compare = stages[s].compare},
             .multisample = {.count = target.sample_count},
             .fragment = FragmentState{.module = *sh,
                                       .targets = {{.format = target.color_format,
                                                    .blend = BlendState::alpha_blending()}}}});
        VESK_TRY(pipe);
        *stages[s].out = *pipe;
    }
    return r;
}

Result<void> StructureRenderer::update(const Device& device, const Queue& queue, const Camera& camera, float aspect,
                                       const glm::vec3& sun_dir, float time_s, std::span<const Building> buildings,
                                       std::span<const BuildingOpenings> openings,
                                       const std::optional<GhostBuilding>& ghost, const Terrain& terrain, bool tilt) {
    // Matrix and eye come from the same camera because the records are relative to that eye; a
    // mismatched pair would shift every building on screen.
    return write_frame(device, queue, {camera.view_proj(aspect), camera.eye(), sun_dir, time_s}, buildings, openings,
                       ghost, terrain, tilt);
}

Result<void> StructureRenderer::write_frame(const Device& device, const Queue& queue, const StructureFrame& frame,
                                            std::span<const Building> buildings,
                                            std::span<const BuildingOpenings> openings,
                                            const std::optional<GhostBuilding>& ghost, const Terrain& terrain,
                                            bool tilt) {
    // The scalars are padded to vec4 to match the std140 block: 64 + 16 + 16 = 96 bytes.
    const StructureUnif unif{frame.view_proj, glm::vec4(frame.sun_dir, 0.0f), glm::vec4(frame.time_s, 0.0f, 0.0f, 0.0f)};
    auto wrote = queue.write_buffer(uniform, 0, std::as_bytes(std::span(&unif, 1)));
    VESK_TRY(wrote);
    // The rebuild must come before the upload, since it decides whether the records still fit the
    // buffer. Nothing is copied out of the old buffer because the whole record list is written
    // again below.
    if (batch.rebuild(terrain, frame.eye, tilt, scales, buildings, openings, ghost)) {
        auto grown = instance_buffer(device, batch.capacity);
        VESK_TRY(grown);
        device.release(instances);
        instances = *grown;
    }
    // With no records there is nothing to upload, and draw returns early on the same count.
    if (batch.count == 0) return {};
    return queue.write_buffer(instances, 0, std::as_bytes(std::span(batch.instances)));
}

void StructureRenderer::draw(RenderPass& pass, BindGroup lamps) const {
    if (batch.count == 0) return;
    // The building pipeline is set once, ahead of the loop. This relies on structure_draws listing
    // all Kind steps before Pillars and Rings, which switch the pipeline and do not restore it.
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bind_group);
    pass.set_bind_group(1, lamps);
    pass.set_vertex_buffer(1, instances);
    for (const StructureDraw& d : structure_draws(batch)) {
        switch (d.step) {
            case StructureDrawStep::Kind: {
                const GpuMesh& m = meshes[d.kind];
                pass.set_vertex_buffer(0, m.vertices);
                pass.set_index_buffer(m.indices, IndexFormat::Uint32);
                // The last argument is the first instance: a range {2, 3} draws records 2, 3 and 4
                // of the shared buffer with this kind's mesh.
                pass.draw_indexed(m.index_count, d.count, 0, 0, d.first);
                break;
            }
            case StructureDrawStep::Pillars:
                pass.set_pipeline(pillars_pipeline);
                pass.set_vertex_buffer(0, pillars.vertices);
                pass.set_index_buffer(pillars.indices, IndexFormat::Uint32);
                pass.draw_indexed(pillars.index_count, d.count);
                break;
            case StructureDrawStep::Rings:
                pass.set_pipeline(ring_pipeline);
                pass.set_vertex_buffer(0, ring.vertices);
                pass.set_index_buffer(ring.indices, IndexFormat::Uint32);
                pass.draw_indexed(ring.index_count, d.count);
                break;
        }
    }
}

// Pipelines go first, then the layouts, groups and buffers they were used with. The lamp layout is
// not released, as it came from the caller. The final reset also empties the footprint cache and
// puts the capacity back to its initial value, so a renderer must be created anew before it is
// used again.
void StructureRenderer::release(const Device& device) {
    device.release(ring_pipeline);
    device.release(pillars_pipeline);
    device.release(pipeline);
    for (ShaderModule s : shaders) device.release(s);
    device.release(pipeline_layout);
    device.release(bind_group);
    device.release(layout);
    device.release(uniform);
    device.release(instances);
    release_mesh(device, pillars);
    release_mesh(device, ring);
    for (GpuMesh& m : meshes) release_mesh(device, m);
    *this = StructureRenderer{};
}

}  // namespace vesk::structures

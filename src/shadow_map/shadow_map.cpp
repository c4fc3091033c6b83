/*
 * Owns the two-layer depth texture and draws the sun's view of the scene into it, objects into
 * layer 0 and the globe cap into layer 1. A frame starts with update_cascades, which empties the
 * casters and sets the matrices; pushes follow, then upload and set_terrain_cap copy the results
 * to the GPU, and render records the passes. The last three depend on the matrices and counts left
 * by the earlier steps, so the order matters. read_back_layer prints statistics of a layer for
 * debugging.
 */
#include "shadow_map/shadow_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <glm/mat4x4.hpp>

#include <fmt/format.h>

#include "core/env.h"
#include "gpu/headless.h"
#include "shadow_map/shadow_box.h"
#include "unit_meshes/unit_meshes.h"

namespace vesk::shadow_map {
namespace {

using namespace gpu;

// Mirrors the shader's std140 block: a 64-byte matrix and a 16-byte vector, with no padding
// between them.
struct Unif {
    glm::mat4 sun_view_proj{1.0f};
    glm::vec4 cap_offset{0.0f};
};
static_assert(sizeof(Unif) == 80);

// vs_objects takes the part of the heading along the ground normal away: with up (0,1,0), a
// heading of (3,4,0) becomes (3,0,0) and then (1,0,0). A heading parallel to the normal leaves
// nothing, hence the substitute direction. pos.y is scaled by inst_pos.w, pos.x and pos.z by
// inst_up.w, so a box of height 10 and radius 4 needs no mesh of its own. vs_terrain only moves
// the cap by cap_offset.
constexpr const char* SHADOW_MAP_SHADER = R"(// Sun shadow casters: instanced objects and the globe cap, depth only.
layout(std140, binding = 0) uniform Unif {
    mat4 sun_view_proj;
    vec4 cap_offset;
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 inst_pos;
layout(location = 2) in vec4 inst_up;
layout(location = 3) in vec4 inst_fwd;

// Placed as the full renderers place the object (heading made tangent on a slope), without
// animation: the low-detail silhouette casts the same shadow from above.
void vs_objects() {
    vec3 up = normalize(inst_up.xyz);
    vec3 fwd = inst_fwd.xyz - up * dot(inst_fwd.xyz, up);
    if (length(fwd) < 1e-5) fwd = normalize(cross(up, vec3(0.0, 1.0, 0.0)) + vec3(1e-6));
    fwd = normalize(fwd);
    vec3 side = normalize(cross(up, fwd));
    vec3 local = vec3(pos.x * inst_up.w, pos.y * inst_pos.w, pos.z * inst_up.w);
    vec3 world = inst_pos.xyz + side * local.x + up * local.y + fwd * local.z;
    gl_Position = U.sun_view_proj * vec4(world, 1.0);
}

void vs_terrain() {
    gl_Position = U.sun_view_proj * vec4(pos + U.cap_offset.xyz, 1.0);
}
#endif
)";

template <class T>
std::span<const std::byte> bytes(const T& v) {
    // The span points at the caller's object, so it must not outlive it; the callers here pass
    // locals and use the span within the same call.
    return std::as_bytes(std::span(&v, 1));
}

}  // namespace

std::string_view shadow_shader() { return SHADOW_MAP_SHADER; }

std::string dump_line(std::string_view name, std::span<const float> depths) {
    size_t filled = 0;
    // Starting from the first depth keeps the range true to the data; an empty span reports zeros
    // and avoids the division by zero below.
    float lo = depths.empty() ? 0.0f : depths[0];
    float hi = lo;
    for (float d : depths) {
        // Depth 1 is the far end, so a texel at 0.999 or beyond counts as empty. Depths of 1, 0.5,
        // 0.5 and 1 report 2 filled, 50.0 %, from 0.5 to 1.
        if (d < 0.999f) ++filled;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    float percent = depths.empty() ? 0.0f : float(filled) * 100.0f / float(depths.size());
    return fmt::format("ТЕНИ-ДАМП {}: текселей {} · заполнено {} ({:.1f} %) · глубина от {:.4f} до {:.4f}\n", name,
                       depths.size(), filled, percent, lo, hi);
}

Result<ShadowMap> ShadowMap::create(const Device& device) {
    ShadowMap m;
    // The cap cannot exceed INSTANCE_MAX, the number of instances the buffer "shadow-inst" has
    // room for, so upload never writes past its end.
    m.casters.cap = parse_instance_cap(env::get("VESK_SHADOWCAP"));
    m.casters.units.reserve(256);
    m.casters.boxes.reserve(128);

    // Both layers live in one texture so that a single array view can expose them together, while
    // each pass renders through a view of its own layer. CopySrc is there for read_back_layer.
    auto map = device.create_texture({.label = "shadow-map",
                                      .size = {MAP_SIZE, MAP_SIZE, 2},
                                      .format = TextureFormat::Depth32Float,
                                      .usage = TextureUsage::CopySrc | TextureUsage::TextureBinding |
                                               TextureUsage::RenderAttachment});
    VESK_TRY(map);
    m.map = *map;
    auto array = device.create_view(m.map, {.label = "shadow-array", .dimension = TextureViewDimension::D2Array});
    VESK_TRY(array);
    m.array_view = *array;
    auto near = device.create_view(m.map, {.label = "shadow-near", .dimension = TextureViewDimension::D2,
                                           .base_array_layer = 0, .array_layer_count = 1});
    VESK_TRY(near);
    m.near_view = *near;
    auto far = device.create_view(m.map, {.label = "shadow-far", .dimension = TextureViewDimension::D2,
                                          .base_array_layer = 1, .array_layer_count = 1});
    VESK_TRY(far);
    m.far_view = *far;
    // A comparison sampler: a lookup returns how far the reference depth passes LessEqual against
    // the stored one, and linear filtering blends the results of neighbouring texels.
    auto smp = device.create_sampler({.label = "shadow-smp",
                                      .mag_filter = FilterMode::Linear,
                                      .min_filter = FilterMode::Linear,
                                      .mipmap_filter = FilterMode::Nearest,
                                      .compare = CompareFunction::LessEqual,
                                      .max_anisotropy = 1});
    VESK_TRY(smp);
    m.sampler = *smp;

    const Unif identity{};
    auto unif_desc = [](std::string label) {
        return BufferDesc{.label = std::move(label), .size = sizeof(Unif), .usage = BufferUsage::Uniform | BufferUsage::CopyDst};
    };
    auto u = device.create_buffer_init(unif_desc("shadow-u"), bytes(identity));
    VESK_TRY(u);
    m.uniform = *u;
    // The terrain has its own block because both passes are recorded into one encoder with
    // different matrices; a single buffer would hold just the last matrix written when the passes
    // run.
    auto ut = device.create_buffer_init(unif_desc("shadow-u-terrain"), bytes(identity));
    VESK_TRY(ut);
    m.uniform_terrain = *ut;
    auto bl = device.create_bind_group_layout(
        {.label = "shadow-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer}}});
    VESK_TRY(bl);
    m.layout = *bl;
    auto bg = device.create_bind_group({.label = "shadow-bg", .layout = m.layout, .entries = {{0, BufferBinding{m.uniform}}}});
    VESK_TRY(bg);
    m.bind_group = *bg;
    auto bgt = device.create_bind_group(
        {.label = "shadow-bg-terrain", .layout = m.layout, .entries = {{0, BufferBinding{m.uniform_terrain}}}});
    VESK_TRY(bgt);
    m.bind_group_terrain = *bgt;
    auto pl = device.create_pipeline_layout({.label = "shadow-pl", .bind_group_layouts = {m.layout}});
    VESK_TRY(pl);
    m.pipeline_layout = *pl;
    auto shader = device.create_shader_module({.label = "shadow-shader", .code = SHADOW_MAP_SHADER});
    VESK_TRY(shader);
    m.shader = *shader;

    // The bias pushes stored depths away from the sun so that a surface does not shadow itself.
    // The slope part grows on faces the light grazes; terrain gets more of both than the objects.
    auto depth = [](int32_t constant, float slope) {
        return DepthStencilState{.format = TextureFormat::Depth32Float,
                                 .depth_write_enabled = true,
                                 .depth_compare = CompareFunction::LessEqual,
                                 .bias = {.constant = constant, .slope_scale = slope, .clamp = 0.0f}};
    };
    // Slot 0 steps per vertex through bare 12-byte positions, slot 1 per instance through
    // ShadowInstance, whose three vectors start at 0, 16 and 32. There is no fragment stage, as
    // only depth is wanted.
    auto pipe = device.create_render_pipeline(
        {.label = "shadow-pipeline",
         .layout = m.pipeline_layout,
         .vertex = {.module = m.shader,
                    .entry_point = "vs_objects",
                    .buffers = {{.array_stride = 12, .attributes = {{VertexFormat::Float32x3, 0, 0}}},
                                {.array_stride = sizeof(ShadowInstance),
                                 .step_mode = VertexStepMode::Instance,
                                 .attributes = {{VertexFormat::Float32x4, 0, 1},
                                                {VertexFormat::Float32x4, 16, 2},
                                                {VertexFormat::Float32x4, 32, 3}}}}},
         .depth_stencil = depth(1, 1.0f)});
    VESK_TRY(pipe);
    m.pipeline = *pipe;
    // The cap's vertices are 32 bytes apart and only the leading position is read, so the buffer
    // passed to render must have that layout.
    auto tpipe = device.create_render_pipeline(
        {.label = "shadow-terrain-pipeline",
         .layout = m.pipeline_layout,
         .vertex = {.module = m.shader,
                    .entry_point = "vs_terrain",
                    .buffers = {{.array_stride = 32, .attributes = {{VertexFormat::Float32x3, 0, 0}}}}},
         .depth_stencil = depth(2, 3.0f)});
    VESK_TRY(tpipe);
    m.terrain_pipeline = *tpipe;

    // Only the positions are kept, which brings the stride down to the 12 bytes that the object
    // pipeline expects in slot 0.
    const Mesh unit = mesh::unit_mesh_low();
    std::vector<glm::vec3> unit_pos;
    unit_pos.reserve(unit.vertices.size());
    for (const auto& v : unit.vertices) unit_pos.push_back(v.pos);
    auto uv = device.create_buffer_init({.label = "shadow-unit-v", .size = unit_pos.size() * 12, .usage = BufferUsage::Vertex},
                                        std::as_bytes(std::span(unit_pos)));
    VESK_TRY(uv);
    m.unit_vertices = *uv;
    auto ui = device.create_buffer_init(
        {.label = "shadow-unit-i", .size = unit.indices.size() * 4, .usage = BufferUsage::Index},
        std::as_bytes(std::span(unit.indices)));
    VESK_TRY(ui);
    m.unit_index = *ui;
    m.unit_index_count = static_cast<uint32_t>(unit.indices.size());
    const auto box_v = shadow_map::box_vertices();
    const auto box_i = shadow_map::box_indices();
    auto bv = device.create_buffer_init({.label = "shadow-box-v", .size = sizeof(box_v), .usage = BufferUsage::Vertex},
                                        std::as_bytes(std::span(box_v)));
    VESK_TRY(bv);
    m.box_vertices = *bv;
    auto bi = device.create_buffer_init({.label = "shadow-box-i", .size = sizeof(box_i), .usage = BufferUsage::Index},
                                        std::as_bytes(std::span(box_i)));
    VESK_TRY(bi);
    m.box_index = *bi;
    // One buffer serves both kinds of caster, 4096 instances of 48 bytes; upload decides where the
    // boxes begin.
    auto inst = device.create_buffer({.label = "shadow-inst",
                                      .size = INSTANCE_MAX * sizeof(ShadowInstance),
                                      .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(inst);
    m.instances = *inst;
    return m;
}

bool ShadowMap::update_cascades(const Camera& camera, const CascadeInput& in) {
    // The drawn counts are reset along with the lists, so a frame that skips upload does not draw
    // the previous frame's instances.
    casters.clear();
    units_drawn = 0;
    boxes_drawn = 0;
    return shadow_map::update_cascades(cascades, camera, in);
}

void ShadowMap::push_unit(const glm::vec3& base, const glm::vec3& normal, const glm::vec3& heading, float scale) {
    // The near matrix serves just the debug print, which shows this frame's position only if
    // update_cascades has already run.
    casters.push_unit(base, normal, heading, scale, cascades.near_view_proj);
}

void ShadowMap::push_box(const glm::vec3& base, const glm::vec3& normal, const glm::vec3& heading, float height,
                         float radius) {
    casters.push_box(base, normal, heading, height, radius);
}

Result<void> ShadowMap::upload(const Queue& queue) {
    // The counts are fixed here for render, which does not read the lists; casters pushed later
    // are not drawn.
    units_drawn = static_cast<uint32_t>(casters.units.size());
    boxes_drawn = static_cast<uint32_t>(casters.boxes.size());
    if (!casters.units.empty()) VESK_TRY(queue.write_buffer_of(instances, 0, std::span<const ShadowInstance>(casters.units)));
    // Boxes follow directly after the units: with 100 units they start at byte 4800, and render
    // gives 100 as their first instance. The two must agree.
    if (!casters.boxes.empty())
        VESK_TRY(queue.write_buffer_of(instances, uint64_t(units_drawn) * sizeof(ShadowInstance),
                                       std::span<const ShadowInstance>(casters.boxes)));
    // vs_objects ignores cap_offset; it is filled in for the case where render binds this block
    // for the terrain.
    const Unif u{cascades.near_view_proj, cap_offset};
    return queue.write_buffer(uniform, 0, bytes(u));
}

Result<void> ShadowMap::set_terrain_cap(const Queue& queue, const glm::vec3& offset, uint32_t index_count) {
    // With the far layer off the count becomes 0, which makes render skip the cap. Since
    // far_active is read here, update_cascades has to come first.
    terrain_index_count = cascades.far_active ? index_count : 0;
    cap_offset = glm::vec4(offset, 0.0f);
    const Unif u{cascades.far_view_proj, cap_offset};
    return queue.write_buffer(uniform_terrain, 0, bytes(u));
}

void ShadowMap::render(CommandEncoder& encoder, const std::optional<CapBuffers>& cap) const {
    // Clearing the 2048² layer alone cost a frame several milliseconds of device time, so an
    // off layer that nothing reads this frame is left as it was.
    if (cascades.near_active || mask_shown || near_read_back) {
        auto pass = encoder.begin_render_pass(
            {.label = "shadow-pass-near", .depth_stencil_attachment = RenderPassDepthAttachment{.view = near_view}});
        {
            bool bound = false;
            if (units_drawn > 0) {
                pass.set_pipeline(pipeline);
                pass.set_bind_group(0, bind_group);
                pass.set_vertex_buffer(1, instances);
                pass.set_vertex_buffer(0, unit_vertices);
                pass.set_index_buffer(unit_index, IndexFormat::Uint32);
                pass.draw_indexed(unit_index_count, units_drawn, 0, 0, 0);
                bound = true;
            }
            if (boxes_drawn > 0) {
                // Both kinds share pipeline, bind group and instance buffer, so these are set
                // again only if no unit draw has done it.
                if (!bound) {
                    pass.set_pipeline(pipeline);
                    pass.set_bind_group(0, bind_group);
                    pass.set_vertex_buffer(1, instances);
                }
                pass.set_vertex_buffer(0, box_vertices);
                pass.set_index_buffer(box_index, IndexFormat::Uint16);
                // The last argument skips the units at the front of the shared instance buffer.
                pass.draw_indexed(BOX_INDEX_COUNT, boxes_drawn, 0, 0, units_drawn);
            }
        }
        pass.end();
    }
    // Without a redraw the layer keeps its old depths, which still fit because update_cascades has
    // moved the cached matrix to the present eye.
    if (!cascades.far_redraw) return;
    auto pass = encoder.begin_render_pass(
        {.label = "shadow-pass-far", .depth_stencil_attachment = RenderPassDepthAttachment{.view = far_view}});
    // If there is no cap to draw, the pass still runs and leaves the layer empty instead of
    // holding old relief.
    if (cap && cascades.far_active && terrain_index_count > 0) {
        pass.set_pipeline(terrain_pipeline);
        // VESK_SHADOWSWAP is a debugging switch that draws the cap with the near layer's matrix in
        // place of the far one.
        pass.set_bind_group(0, env::get("VESK_SHADOWSWAP") ? bind_group : bind_group_terrain);
        pass.set_vertex_buffer(0, cap->vertices);
        pass.set_index_buffer(cap->indices, IndexFormat::Uint32);
        pass.draw_indexed(terrain_index_count, 1, 0, 0, 0);
    }
    pass.end();
}

Result<void> ShadowMap::read_back_layer(const Device& device, const Queue& queue, uint32_t layer,
                                        std::string_view name) const {
    auto img = read_texture(device, queue, map, 0, layer);
    if (!img) return std::unexpected(img.error().context(fmt::format("shadow layer {} read-back", layer)));
    std::vector<float> depths(img->bytes.size() / sizeof(float));
    // Copied instead of cast, since a byte buffer need not be aligned for float and must not be
    // read through a float pointer.
    std::memcpy(depths.data(), img->bytes.data(), depths.size() * sizeof(float));
    std::fputs(dump_line(name, depths).c_str(), stderr);
    return {};
}

// Goes from users to what they use: pipelines before the shader and layouts, bind groups before
// their layout, views before the texture.
void ShadowMap::release(const Device& device) {
    for (auto b : {instances, box_index, box_vertices, unit_index, unit_vertices, uniform_terrain, uniform})
        device.release(b);
    device.release(terrain_pipeline);
    device.release(pipeline);
    device.release(shader);
    device.release(pipeline_layout);
    device.release(bind_group_terrain);
    device.release(bind_group);
    device.release(layout);
    device.release(sampler);
    for (auto v : {far_view, near_view, array_view}) device.release(v);
    // The reset that follows drops the old handles and also returns the cascades to their
    // defaults, so after a new create the far layer counts as stale and is redrawn.
    device.release(map);
    *this = ShadowMap{};
}

}  // namespace vesk::shadow_map

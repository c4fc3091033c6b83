/*
 * Owns the globe's GPU resources and turns camera, sun, terrain and shadow settings into uniform
 * writes and one indexed draw. Creation uploads the fixed tables, bakes the bump volumes and binds
 * everything once; later uploads fill existing textures and switch them on through weights that
 * the next update puts into the uniform block. Every write of that block also records which shader
 * variant it needs, and the draw looks the variant up or compiles it, falling back to the general
 * pipeline on failure.
 */
#include "globe/globe_renderer.h"

#include <algorithm>
#include <chrono>

#include <glm/mat4x4.hpp>

#include "core/env.h"
#include "core/log.h"
#include "globe/globe_shader.h"
#include "globe/noise_lut.h"
#include "globe/normal_volume.h"
#include "texture/render/image_anisotropy.h"

namespace vesk::globe {
namespace {

using namespace gpu;

// The span points into the argument, which must therefore live until the write call has taken the
// bytes.
template <class T>
std::span<const std::byte> bytes(const T& v) {
    return std::as_bytes(std::span(&v, 1));
}

// The sampler argument is the binding number of the sampler this texture is read with: bindings 3
// and 5 share sampler 4, while 6, 8 and 9 share sampler 7.
BindGroupLayoutEntry texture_entry(uint32_t binding, TextureViewDimension dim, uint32_t sampler,
                                   TextureSampleType type = TextureSampleType::Float) {
    return {.binding = binding, .visibility = ShaderStage::Fragment, .type = BindingType::Texture, .sample_type = type,
            .view_dimension = dim, .sampler = sampler};
}

BindGroupLayoutEntry sampler_entry(uint32_t binding, BindingType type) {
    return {.binding = binding, .visibility = ShaderStage::Fragment, .type = type};
}

// Used for the general pipeline and for each variant, so they differ only in their shader module
// and can replace one another in the same pass.
Result<RenderPipeline> make_pipeline(const Device& device, PipelineLayout layout, ShaderModule shader,
                                     const GlobeTarget& target) {
    // Offsets 0, 12 and 24 with a stride of 32 follow the field order of CapVertex; a change to
    // that struct has to be repeated here and in the shader's inputs.
    return device.create_render_pipeline(
        {.label = "globe-pipeline",
         .layout = layout,
         .vertex = {.module = shader,
                    .buffers = {{.array_stride = sizeof(CapVertex),
                                 .attributes = {{VertexFormat::Float32x3, 0, 0},
                                                {VertexFormat::Float32x3, 12, 1},
                                                {VertexFormat::Float32x2, 24, 2}}}}},
         .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                            .depth_write_enabled = true,
                                            .depth_compare = CompareFunction::Less},
         .multisample = {.count = target.sample_count},
         .fragment = FragmentState{.module = shader, .targets = {{.format = target.color_format}}}});
}

}  // namespace

Result<GlobeRenderer> GlobeRenderer::create(const Device& device, const Queue& queue,
                                            const shadow_map::ShadowMap& shadows, const lights::NightLamps& lamps,
                                            std::optional<BaseColour> base, const GlobeTarget& target) {
    GlobeRenderer g;
    // The triangle list is the same for every cap, so its 92,160 indices are uploaded once and the
    // buffer needs no CopyDst. The vertex buffer does, because update overwrites it with each new
    // cap.
    const auto index_data = cap_indices();
    auto ib = device.create_buffer_init(
        {.label = "globe-i", .size = index_data.size() * 4, .usage = BufferUsage::Index}, std::as_bytes(std::span(index_data)));
    VESK_TRY(ib);
    g.indices = *ib;
    auto vb = device.create_buffer({.label = "globe-v", .size = uint64_t(CAP_VERTEX_COUNT) * sizeof(CapVertex),
                                    .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(vb);
    g.vertices = *vb;
    // The buffers made so far are given back before failing.
    if (!base) {
        g.release(device);
        return fail("vesk_color.jpg missing");
    }
    g.base = *base;
    auto ub = device.create_buffer(
        {.label = "globe-globals", .size = sizeof(Globals), .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
    VESK_TRY(ub);
    g.uniform = *ub;
    // The binding numbers and types here must agree with the entries in rebuild_bind_group and
    // with the shader. Only the uniform block is visible to the vertex stage as well.
    auto bl = device.create_bind_group_layout(
        {.label = "globe-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::VertexFragment, .type = BindingType::UniformBuffer},
                     texture_entry(1, TextureViewDimension::D2, 2),
                     sampler_entry(2, BindingType::FilteringSampler),
                     texture_entry(3, TextureViewDimension::D2, 4),
                     sampler_entry(4, BindingType::FilteringSampler),
                     texture_entry(5, TextureViewDimension::D2Array, 4),
                     texture_entry(6, TextureViewDimension::D2, 7),
                     sampler_entry(7, BindingType::FilteringSampler),
                     texture_entry(8, TextureViewDimension::D3, 7),
                     texture_entry(9, TextureViewDimension::D3, 7),
                     texture_entry(10, TextureViewDimension::D2Array, 11, TextureSampleType::Depth),
                     sampler_entry(11, BindingType::ComparisonSampler)}});
    VESK_TRY(bl);
    g.layout = *bl;

    const auto usage = TextureUsage::CopyDst | TextureUsage::TextureBinding;
    // 2048 halves to 1 in 11 steps, so 12 levels are the full chain; the atlas likewise needs 10
    // from 512. Both stay without uploaded content for now, and their weights of 0 say so to the
    // shader.
    auto win = device.create_texture({.label = "globe-detail-window", .size = {WINDOW_SIDE, WINDOW_SIDE, 1},
                                      .mip_level_count = WINDOW_LEVELS, .format = TextureFormat::Rgba8UnormSrgb,
                                      .usage = usage});
    VESK_TRY(win);
    g.window = *win;
    auto winv = device.create_view(g.window);
    VESK_TRY(winv);
    g.window_view = *winv;
    auto micro = device.create_texture({.label = "globe-micro-atlas", .size = {MICRO_SIDE, MICRO_SIDE, MICRO_LAYERS},
                                        .mip_level_count = MICRO_LEVELS, .format = TextureFormat::R8Unorm, .usage = usage});
    VESK_TRY(micro);
    g.micro = *micro;
    auto microv = device.create_view(g.micro, {.dimension = TextureViewDimension::D2Array});
    VESK_TRY(microv);
    g.micro_view = *microv;
    auto ws = device.create_sampler({.label = "globe-win-smp", .mag_filter = FilterMode::Linear,
                                     .min_filter = FilterMode::Linear, .mipmap_filter = FilterMode::Linear,
                                     .max_anisotropy = texture::image_anisotropy(device, 4)});
    VESK_TRY(ws);
    g.window_sampler = *ws;

    auto noise = device.create_texture({.label = "globe-noise-lut", .size = {LUT_SIDE, LUT_SIDE, 1},
                                        .mip_level_count = LUT_LEVELS, .format = TextureFormat::Rgba8Unorm, .usage = usage});
    VESK_TRY(noise);
    g.noise = *noise;
    const auto lut = noise_lut_levels();
    for (uint32_t k = 0; k < LUT_LEVELS; ++k) {
        // Level k must hold side × side texels of 4 bytes, as the row layout below assumes.
        const uint32_t side = LUT_SIDE >> k;
        VESK_TRY(queue.write_texture({.texture = g.noise, .mip_level = k}, std::as_bytes(std::span(lut[k])),
                                     {.bytes_per_row = 4 * side, .rows_per_image = side}, {side, side, 1}));
    }
    auto noisev = device.create_view(g.noise);
    VESK_TRY(noisev);
    g.noise_view = *noisev;
    // Repeats on all three axes because the same sampler also serves the two 3D volumes, and
    // coordinates outside 0..1 have to wrap around.
    auto ns = device.create_sampler({.label = "globe-noise-smp",
                                     .address_mode_u = AddressMode::Repeat,
                                     .address_mode_v = AddressMode::Repeat,
                                     .address_mode_w = AddressMode::Repeat,
                                     .mag_filter = FilterMode::Linear,
                                     .min_filter = FilterMode::Linear,
                                     .mipmap_filter = FilterMode::Linear,
                                     .max_anisotropy = 1});
    VESK_TRY(ns);
    g.noise_sampler = *ns;

    // Times both bakes together. The three numbers of the second volume are each 16 times those of
    // the first.
    const auto bake_start = std::chrono::steady_clock::now();
    auto na = bake_normal_volume(device, queue, "globe-normal-a", 0.09375, 0.375, 6.0);
    VESK_TRY(na);
    g.normal_a = *na;
    auto nb = bake_normal_volume(device, queue, "globe-normal-b", 1.5, 6.0, 96.0);
    VESK_TRY(nb);
    g.normal_b = *nb;
    const double bake_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - bake_start).count();
    log::target("vesk::globe").info("{}", bake_log_line(bake_ms));
    auto nav = device.create_view(g.normal_a, {.dimension = TextureViewDimension::D3});
    VESK_TRY(nav);
    g.normal_a_view = *nav;
    auto nbv = device.create_view(g.normal_b, {.dimension = TextureViewDimension::D3});
    VESK_TRY(nbv);
    g.normal_b_view = *nbv;
    // Borrowed handles. The bind group refers to them, so a replaced shadow map would need its new
    // view and sampler set here and the group rebuilt.
    g.shadow_view = shadows.array_view;
    g.shadow_sampler = shadows.sampler;

    // Has to follow the creation of all views and samplers above, since it reads them from the
    // members. It also raises images_version for the first time.
    VESK_TRY(g.rebuild_bind_group(device, g.base));

    auto sh = device.create_shader_module({.label = "globe-shader", .code = globe_shader_text()});
    VESK_TRY(sh);
    g.shader = *sh;
    // Group 0 is the globe's own layout and group 1 that of the lamps; draw sets its bind groups
    // in the same order.
    auto pl = device.create_pipeline_layout({.label = "globe-pl", .bind_group_layouts = {g.layout, lamps.layout}});
    VESK_TRY(pl);
    g.pipeline_layout = *pl;
    auto pipe = make_pipeline(device, g.pipeline_layout, g.shader, target);
    VESK_TRY(pipe);
    g.pipeline = *pipe;
    // Gives drawn a valid handle before the first draw. Device and target are kept because draw
    // makes variants later without being handed either of them.
    g.drawn = g.pipeline;
    g.device = device;
    g.target = target;
    return g;
}

// The new group is made before the old one is released, so on failure the previous group and base
// colour remain in use. The previous base colour itself is not released here, as the caller owns
// it.
Result<void> GlobeRenderer::rebuild_bind_group(const Device& device, const BaseColour& colour) {
    auto bg = device.create_bind_group({.label = "globe-bg",
                                        .layout = layout,
                                        .entries = {{0, BufferBinding{uniform}},
                                                    {1, colour.view},
                                                    {2, colour.sampler},
                                                    {3, window_view},
                                                    {4, window_sampler},
                                                    {5, micro_view},
                                                    {6, noise_view},
                                                    {7, noise_sampler},
                                                    {8, normal_a_view},
                                                    {9, normal_b_view},
                                                    {10, shadow_view},
                                                    {11, shadow_sampler}}});
    VESK_TRY(bg);
    device.release(bind_group);
    bind_group = *bg;
    base = colour;
    ++images_version;
    return {};
}

// The textures keep their contents; only the weights and the rectangle are reset, which reaches
// the shader with the next update. When both weights are already 0 it returns early, so
// images_version does not report a change that never happened.
void GlobeRenderer::drop_pack_layers() {
    if (win_weight == 0.0f && micro_weight == 0.0f) return;
    win = glm::vec4{0.0f, 0.0f, 1.0f, 1.0f};
    win_weight = 0.0f;
    micro_weight = 0.0f;
    ++images_version;
}

Result<void> GlobeRenderer::update(const Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun_dir,
                                   const TerrainRef& terrain) {
    // Both switches are read once and then kept, so changing these variables later has no effect.
    // VESK_ONLYBUMP, by contrast, is read on each update.
    if (!no_bake) no_bake = env::flag("VESK_NOBAKE");
    if (!no_detail) no_detail = env::flag("VESK_NODETAIL");
    // Must run before caps.origin() is read below: the block places the cap relative to the eye,
    // so its origin has to belong to the vertices in the buffer. A null result means there is
    // nothing new to upload.
    if (const GlobeCap* cap = caps.update(terrain, camera, aspect)) {
        ++cap_uploads;
        VESK_TRY(queue.write_buffer_of(vertices, 0, std::span<const CapVertex>(cap->vertices)));
    }

    GlobalsInput in;
    in.view_proj = camera.view_proj(aspect);
    in.sun_dir = sun_dir;
    in.closeness = *no_detail ? 0.0f : closeness(camera.distance, win_weight > 0.001f);
    in.metres_per_pixel = metres_per_pixel(camera);
    in.no_bake = *no_bake;
    in.only_bump = env::flag("VESK_ONLYBUMP");
    in.eye = view_pose(camera).eye;
    in.cap_origin = caps.origin();
    in.win = win;
    in.win_weight = win_weight;
    in.micro_weight = micro_weight;
    // The last shadow fields are carried into the new block, so it stays complete even if no
    // shadow setter runs afterwards. Storing it is also what lets the setters return a block to
    // write.
    globals.written = make_globals(in, globals.shadow);
    pick_shader(*globals.written);
    return queue.write_buffer(uniform, 0, bytes(*globals.written));
}

// Without a block from the keeper there is nothing to write yet, and that counts as success.
// Otherwise the variant is chosen again, since changed shadow fields may need other shader parts.
Result<void> GlobeRenderer::set_object_shadow(const Queue& queue, const glm::mat4& view_proj, float strength, float step,
                                              float depth_scale, float bias_scale) {
    if (auto block = globals.set_object_shadow(view_proj, strength, step, depth_scale, bias_scale)) {
        pick_shader(*block);
        return queue.write_buffer(uniform, 0, bytes(*block));
    }
    return {};
}

// Works like set_object_shadow and writes the full 416 bytes again. Whichever writer runs last
// before the draw decides the variant.
Result<void> GlobeRenderer::set_terrain_shadow(const Queue& queue, const glm::mat4& view_proj, float strength, float step,
                                               float depth_scale, float texel_m) {
    if (auto block = globals.set_terrain_shadow(view_proj, strength, step, depth_scale, texel_m)) {
        pick_shader(*block);
        return queue.write_buffer(uniform, 0, bytes(*block));
    }
    return {};
}

// Returns the general pipeline directly when all switches are wanted, so that combination never
// takes a place in the cache.
RenderPipeline GlobeRenderer::variant_pipeline() const {
    const ShaderSwitches want = wanted;
    if (general_shader || want == ALL_SWITCHES) return pipeline;
    // Most recently used last; a new variant past the limit replaces the least recently used.
    for (auto it = variants.begin(); it != variants.end(); ++it)
        if (it->switches == want) {
            // Moves the hit to the back and keeps the order of the others: with A, B, C a hit on A
            // leaves B, C, A.
            std::rotate(it, it + 1, variants.end());
            return variants.back().pipeline;
        }
    if (variants.size() >= MAX_VARIANTS) {
        // An entry left by a failed compile holds the general pipeline and no shader of its own.
        // Releasing it here would destroy the pipeline that the fallback and other failed entries
        // still use.
        if (variants.front().pipeline != pipeline) {
            device.release(variants.front().pipeline);
            device.release(variants.front().shader);
        }
        variants.erase(variants.begin());
    }
    // Counts attempts, including those that fail below.
    ++variants_made;
    auto sh = device.create_shader_module({.label = "globe-shader", .code = globe_shader_text(switch_defines(want))});
    // A failure costs a warning and the specialised shader, not the picture. The stored entry
    // stops the same compile from being repeated each frame, until it is pushed out of the cache.
    if (!sh) {
        log::target("vesk::globe").warn("{}", sh.error().to_string());
        variants.push_back({want, {}, pipeline});  // not tried again
        return pipeline;
    }
    auto pipe = make_pipeline(device, pipeline_layout, *sh, target);
    if (!pipe) {
        log::target("vesk::globe").warn("{}", pipe.error().to_string());
        device.release(*sh);
        variants.push_back({want, {}, pipeline});
        return pipeline;
    }
    // The module is stored beside its pipeline so that eviction and release can free both
    // together.
    variants.push_back({want, *sh, *pipe});
    return *pipe;
}

// Although const, it changes the variant cache and may compile a shader, so two threads must not
// call it on the same renderer at once.
void GlobeRenderer::draw(RenderPass& pass, BindGroup lamps_bind_group) const {
    drawn = variant_pipeline();
    pass.set_pipeline(drawn);
    pass.set_bind_group(0, bind_group);
    pass.set_bind_group(1, lamps_bind_group);
    pass.set_vertex_buffer(0, vertices);
    pass.set_index_buffer(indices, IndexFormat::Uint32);
    pass.draw_indexed(index_count, 1, 0, 0, 0);
}

// Layers beyond the 18th and levels beyond the 10th are ignored. Each level k must hold side ×
// side single bytes, 262,144 for the first. The weight is raised only after the last write, so a
// failed upload does not switch the atlas on.
Result<bool> GlobeRenderer::upload_micro_atlas(const Queue& queue, std::span<const std::vector<std::vector<uint8_t>>> layers) {
    if (layers.size() < MICRO_LAYERS) return false;
    for (uint32_t i = 0; i < MICRO_LAYERS; ++i)
        for (uint32_t k = 0; k < layers[i].size() && k < MICRO_LEVELS; ++k) {
            const uint32_t side = std::max(MICRO_SIDE >> k, 1u);
            VESK_TRY(queue.write_texture({.texture = micro, .mip_level = k, .origin = {0, 0, i}},
                                         std::as_bytes(std::span(layers[i][k])),
                                         {.bytes_per_row = side, .rows_per_image = side}, {side, side, 1}));
        }
    micro_weight = 1.0f;
    ++images_version;
    return true;
}

Result<void> GlobeRenderer::upload_detail_window(const Queue& queue, std::span<const std::vector<uint8_t>> levels,
                                                 float u0, float v0, float wu, float wv) {
    for (uint32_t k = 0; k < levels.size() && k < WINDOW_LEVELS; ++k) {
        const uint32_t side = std::max(WINDOW_SIDE >> k, 1u);
        VESK_TRY(queue.write_texture({.texture = window, .mip_level = k}, std::as_bytes(std::span(levels[k])),
                                     {.bytes_per_row = 4 * side, .rows_per_image = side}, {side, side, 1}));
    }
    // Stores the corner and the reciprocal size: a width of 0.25 becomes 4. The floor of 1e-6
    // keeps a zero width from dividing by zero and limits the factor to about 1,000,000. The
    // shader receives it with the next update.
    win = {u0, v0, 1.0f / std::max(wu, 1e-6f), 1.0f / std::max(wv, 1e-6f)};
    win_weight = 1.0f;
    ++images_version;
    return {};
}

// Answers from the keeper's CPU copy of the cap, without reading the GPU, and returns none until a
// cap exists. The namespace is spelled out because this member's name hides the free function.
std::optional<double> GlobeRenderer::cap_height_at(const DVec3& direction) const {
    if (!caps.cap()) return std::nullopt;
    return globe::cap_height_at(*caps.cap(), direction);
}

void GlobeRenderer::release(const Device& device) {
    // Must run while pipeline is still set: the comparison skips entries that only borrow the
    // general pipeline, which is released once below.
    for (const Variant& v : variants)
        if (v.pipeline != pipeline) {
            device.release(v.pipeline);
            device.release(v.shader);
        }
    device.release(pipeline);
    device.release(pipeline_layout);
    device.release(shader);
    device.release(bind_group);
    device.release(layout);
    // Views are released before the textures they look into.
    for (auto v : {normal_b_view, normal_a_view, noise_view, micro_view, window_view}) device.release(v);
    for (auto t : {normal_b, normal_a, noise, micro, window}) device.release(t);
    device.release(noise_sampler);
    device.release(window_sampler);
    for (auto b : {uniform, vertices, indices}) device.release(b);
    // The base colour, shadow view and sampler belong to their makers.
    caps = CapKeeper{};
    *this = GlobeRenderer{};
}

}  // namespace vesk::globe

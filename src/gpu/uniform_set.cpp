/*
 * Bundles what a small effect needs before it can make a pipeline: uniform buffer, bind group,
 * pipeline layout and shader. UniformSet::create builds them in dependency order, each step using
 * handles from the ones before. create_scene_pipeline then takes its layout and both shader stages
 * from a finished set, so the set has to be created first.
 */
#include "gpu/uniform_set.h"

namespace vesk::gpu {

Result<UniformSet> UniformSet::create(const Device& device, std::string_view prefix, uint64_t uniform_size,
                                      std::string_view shader_code, const std::vector<BindGroupLayout>& more_groups) {
    const std::string p(prefix);
    UniformSet s;
    auto u = device.create_buffer(
        {.label = p + "-u", .size = uniform_size, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
    VESK_TRY(u);
    s.uniform = *u;
    auto bl = device.create_bind_group_layout(
        {.label = p + "-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::VertexFragment, .type = BindingType::UniformBuffer}}});
    VESK_TRY(bl);
    s.layout = *bl;
    auto bg = device.create_bind_group({.label = p + "-bg", .layout = s.layout, .entries = {{0, BufferBinding{s.uniform}}}});
    VESK_TRY(bg);
    s.bind_group = *bg;
    // The position in this vector is the group number the shader uses: with more_groups {A, B} the
    // block is group 0, A is group 1 and B is group 2.
    std::vector<BindGroupLayout> groups{s.layout};
    groups.insert(groups.end(), more_groups.begin(), more_groups.end());
    auto pl = device.create_pipeline_layout({.label = p + "-pl", .bind_group_layouts = groups});
    VESK_TRY(pl);
    s.pipeline_layout = *pl;
    auto sh = device.create_shader_module({.label = p + "-shader", .code = std::string(shader_code)});
    VESK_TRY(sh);
    s.shader = *sh;
    return s;
}

// Goes in reverse order of creation, so an object is released before the ones it was built from.
void UniformSet::release(const Device& device) {
    device.release(shader);
    device.release(pipeline_layout);
    device.release(bind_group);
    device.release(layout);
    device.release(uniform);
    *this = UniformSet{};
}

Result<RenderPipeline> create_scene_pipeline(const Device& device, std::string label, const UniformSet& set,
                                             std::vector<VertexBufferLayout> buffers, TextureFormat format,
                                             uint32_t sample_count, std::optional<BlendState> blend) {
    // The presence of a blend state alone picks the depth and culling rules. A see-through surface
    // must not write depth, or it would hide surfaces drawn later behind it; it still tests depth,
    // so opaque geometry drawn earlier covers it. Without culling its far side shows through as
    // well.
    const bool opaque = !blend;
    return device.create_render_pipeline(
        {.label = std::move(label),
         .layout = set.pipeline_layout,
         .vertex = {.module = set.shader, .buffers = std::move(buffers)},
         .primitive = {.front_face = FrontFace::Ccw, .cull_mode = opaque ? CullMode::Back : CullMode::None},
         .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                            .depth_write_enabled = opaque,
                                            .depth_compare = opaque ? CompareFunction::Less : CompareFunction::LessEqual},
         .multisample = {.count = sample_count},
         .fragment = FragmentState{.module = set.shader, .targets = {{.format = format, .blend = blend}}}});
}

}  // namespace vesk::gpu

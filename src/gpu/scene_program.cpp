/*
 * Builds the GPU objects a small renderer shares among its pipelines, then makes pipelines from
 * them. The uniform group comes first because the pipeline layout needs its layout; the shader
 * module follows. create_scene_pipeline() only reads the finished set, so it must be called before
 * release().
 */
#include "gpu/scene_program.h"

namespace vesk::gpu {

Result<SceneProgram> SceneProgram::create(const Device& device, std::string_view prefix, uint64_t uniform_size,
                                          std::string_view shader_code, const std::vector<BindGroupLayout>& more_groups,
                                          const UniformGroupExtras& extras) {
    const std::string p(prefix);
    SceneProgram s;
    // `s` gathers each handle as soon as it is made, so this one path can undo a failure at any
    // later step.
    auto fail = [&](const Error& e) {
        s.release(device);
        return std::unexpected(e);
    };
    auto u = create_uniform_group(device, uniform_size, UniformGroupLabels::prefixed(p), extras);
    VESK_TRY(u);
    s.uniforms = *u;
    // The position in this list is the group number: more_groups[0] becomes group 1, so its
    // binding 2 sits at GL binding point 1 * 16 + 2 = 18.
    std::vector<BindGroupLayout> groups{s.uniforms.layout};
    groups.insert(groups.end(), more_groups.begin(), more_groups.end());
    auto pl = device.create_pipeline_layout({.label = p + "-pl", .bind_group_layouts = groups});
    if (!pl) return fail(pl.error());
    s.pipeline_layout = *pl;
    auto sh = device.create_shader_module({.label = p + "-shader", .code = std::string(shader_code)});
    if (!sh) return fail(sh.error());
    s.shader = *sh;
    return s;
}

// The final reset drops the old handles, so the object does not go on naming released ones.
void SceneProgram::release(const Device& device) {
    device.release(shader);
    device.release(pipeline_layout);
    uniforms.release(device);
    *this = SceneProgram{};
}

Result<RenderPipeline> create_scene_pipeline(const Device& device, std::string label, const SceneProgram& program,
                                             std::vector<VertexBufferLayout> buffers, TextureFormat format,
                                             uint32_t sample_count, std::optional<BlendState> blend) {
    // The presence of a blend state alone decides culling, depth writes and the depth comparison.
    // A `sample_count` of 0 ends up as 1 in create_render_pipeline().
    const bool opaque = !blend;
    return device.create_render_pipeline(
        {.label = std::move(label),
         .layout = program.pipeline_layout,
         .vertex = {.module = program.shader, .buffers = std::move(buffers)},
         .primitive = {.topology = PrimitiveTopology::TriangleList,
                       .front_face = FrontFace::Ccw,
                       .cull_mode = opaque ? CullMode::Back : CullMode::None},
         .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                            .depth_write_enabled = opaque,
                                            .depth_compare = opaque ? CompareFunction::Less : CompareFunction::LessEqual},
         .multisample = {.count = sample_count},
         .fragment = FragmentState{.module = program.shader, .targets = {{.format = format, .blend = blend}}}});
}

}  // namespace vesk::gpu

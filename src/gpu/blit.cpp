// Scene blit: the scene image scaled up to the window by one full-screen triangle.

#include "gpu/blit.h"

namespace vesk::gpu {

namespace {

// group 0: binding 0 = src (sampled through smp, binding 1).
constexpr const char* BLIT_SHADER = R"(// Апскейл полуразрешённого офскрина сцены на экран. Полноэкранный треугольник + одна
// билинейная выборка. Y переворачивается: clip-Y вверх, текстура-V вниз.
layout(binding = 0) uniform sampler2D src;

#ifdef VESK_VERTEX
layout(location = 0) out vec2 uv;
void vs() {
    const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    vec2 p = corners[gl_VertexID % 3];
    gl_Position = vec4(p, 0.0, 1.0);
    uv = vec2(p.x * 0.5 + 0.5, p.y * -0.5 + 0.5);
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void fs() {
    color = texture(src, uv);
}
#endif
)";

}  // namespace

// Builds the objects in order of dependence: the pipeline needs the shader and the pipeline
// layout, and the bind group needs the layout and sampler already stored in b. The gpu must have
// its scene targets by then, because the group is made over the scene colour view.
Result<Blit> Blit::create(const Gpu& gpu) {
    const Device& d = gpu.device;
    auto shader = d.create_shader_module({.label = "blit-shader", .code = BLIT_SHADER});
    if (!shader) return std::unexpected(shader.error());
    Blit b;
    // Binding 0 names sampler 1 explicitly, and create_bind_group uses that link to give the
    // texture its GL sampler.
    auto layout = d.create_bind_group_layout(
        {.label = "blit-bgl",
         .entries = {{.binding = 0,
                      .visibility = ShaderStage::Fragment,
                      .type = BindingType::Texture,
                      .sample_type = TextureSampleType::Float,
                      .view_dimension = TextureViewDimension::D2,
                      .multisampled = false,
                      .sampler = 1},
                     {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::FilteringSampler}}});
    if (!layout) return std::unexpected(layout.error());
    b.layout = *layout;
    auto pl = d.create_pipeline_layout({.label = "blit-pl", .bind_group_layouts = {b.layout}});
    if (!pl) return std::unexpected(pl.error());
    // There are no vertex buffers because the vertex shader takes its corners from gl_VertexID.
    // The target format is the surface's at this time, so the pass that draws must have a colour
    // target of that format, one sample and no depth.
    auto pipeline = d.create_render_pipeline({
        .label = "blit-pipe",
        .layout = *pl,
        .vertex = {.module = *shader, .entry_point = "vs", .buffers = {}},
        .primitive = {.topology = PrimitiveTopology::TriangleList,
                      .front_face = FrontFace::Ccw,
                      .cull_mode = CullMode::None},
        .depth_stencil = std::nullopt,
        .multisample = {.count = 1, .mask = ~0u, .alpha_to_coverage_enabled = false},
        .fragment = FragmentState{.module = *shader,
                                  .entry_point = "fs",
                                  .targets = {{.format = gpu.config.format,
                                               .blend = std::nullopt,
                                               .write_mask = ColorWrite::All}}},
    });
    // Both are needed just to build the pipeline, so they are released before its result is
    // checked, which covers success and failure alike.
    d.release(*shader);
    d.release(*pl);
    if (!pipeline) return std::unexpected(pipeline.error());
    b.pipeline = *pipeline;
    auto sampler = d.create_sampler({.label = "blit-smp",
                                     .mag_filter = FilterMode::Linear,
                                     .min_filter = FilterMode::Linear,
                                     .mipmap_filter = FilterMode::Nearest,
                                     .lod_min_clamp = 0.0f,
                                     .lod_max_clamp = 32.0f,
                                     .max_anisotropy = 1});
    if (!sampler) return std::unexpected(sampler.error());
    b.sampler = *sampler;
    VESK_TRY(b.rebuild_bind_group(gpu));
    return b;
}

// Needed after each change of the scene targets, since the group holds the view it was made with.
// The new group is made before the old one is released, so on failure the previous handle stays in
// place.
Result<void> Blit::rebuild_bind_group(const Gpu& gpu) {
    auto group = gpu.device.create_bind_group({.label = "blit-bg",
                                               .layout = layout,
                                               .entries = {{.binding = 0, .resource = gpu.scene_color.view},
                                                           {.binding = 1, .resource = sampler}}});
    if (!group) return std::unexpected(group.error());
    gpu.device.release(bind_group);
    bind_group = *group;
    return {};
}

// Three vertices without a buffer. The corners (-1,-1), (3,-1) and (-1,3) enclose the whole clip
// square, and clipping cuts off the rest. At the top edge y = 1 gives v = 0, the image's first
// row.
void Blit::draw(RenderPass& pass) const {
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bind_group);
    pass.draw(3, 1, 0, 0);
}

// The group goes first, before the sampler and layout it was made from. Resetting the struct drops
// the stale handles.
void Blit::release(const Device& device) {
    device.release(bind_group);
    device.release(sampler);
    device.release(pipeline);
    device.release(layout);
    *this = {};
}

}  // namespace vesk::gpu

#include "effects/effect_pipeline.h"

namespace vesk::effects {

using namespace gpu;

Result<EffectPipeline> EffectPipeline::create(const Device& device, const EffectPipelineDesc& desc) {
    EffectPipeline p;
    auto fail = [&](const Error& e) {
        p.release(device);
        return std::unexpected(e.context(desc.prefix));
    };
    auto layout = device.create_bind_group_layout({.label = desc.prefix + "-bl", .entries = desc.entries});
    if (!layout) return fail(layout.error());
    p.layout = *layout;
    auto pl = device.create_pipeline_layout({.label = desc.prefix + "-pl", .bind_group_layouts = {p.layout}});
    if (!pl) return fail(pl.error());
    p.pipeline_layout = *pl;
    auto shader = device.create_shader_module({.label = desc.prefix + "-shader", .code = desc.shader});
    if (!shader) return fail(shader.error());
    p.shader = *shader;
    auto pipeline = device.create_render_pipeline({
        .label = desc.prefix + "-pipeline",
        .layout = p.pipeline_layout,
        .vertex = {.module = p.shader, .entry_point = "vs_main", .buffers = desc.buffers},
        .primitive = {.topology = PrimitiveTopology::TriangleList, .front_face = FrontFace::Ccw, .cull_mode = CullMode::None},
        .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                           .depth_write_enabled = false,
                                           .depth_compare = CompareFunction::LessEqual},
        .multisample = {.count = desc.target.sample_count},
        .fragment = FragmentState{.module = p.shader,
                                  .entry_point = "fs_main",
                                  .targets = {{.format = desc.target.color_format, .blend = desc.blend}}},
    });
    if (!pipeline) return fail(pipeline.error());
    p.pipeline = *pipeline;
    return p;
}

void EffectPipeline::release(const Device& device) {
    device.release(pipeline);
    device.release(shader);
    device.release(pipeline_layout);
    device.release(layout);
    *this = EffectPipeline{};
}

Result<Buffer> uniform_buffer(const Device& device, const std::string& prefix, uint64_t size) {
    return device.create_buffer({.label = prefix + "-u", .size = size, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
}

BindGroupLayoutEntry uniform_entry(bool fragment_too) {
    return {.binding = 0,
            .visibility = fragment_too ? ShaderStage::VertexFragment : ShaderStage::Vertex,
            .type = BindingType::UniformBuffer};
}

}  // namespace vesk::effects

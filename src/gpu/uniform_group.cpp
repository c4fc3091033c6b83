#include "gpu/uniform_group.h"

namespace vesk::gpu {

Result<UniformGroup> create_uniform_group(const Device& device, uint64_t size, const UniformGroupLabels& labels) {
    UniformGroup g;
    auto buffer =
        device.create_buffer({.label = labels.buffer, .size = size, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
    if (!buffer) return std::unexpected(buffer.error());
    g.buffer = *buffer;
    auto layout = device.create_bind_group_layout(
        {.label = labels.layout,
         .entries = {{.binding = 0, .visibility = ShaderStage::VertexFragment, .type = BindingType::UniformBuffer}}});
    if (!layout) {
        device.release(g.buffer);
        return std::unexpected(layout.error());
    }
    g.layout = *layout;
    auto group = device.create_bind_group({.label = labels.bind_group, .layout = g.layout, .entries = {{0, BufferBinding{g.buffer}}}});
    if (!group) {
        device.release(g.layout);
        device.release(g.buffer);
        return std::unexpected(group.error());
    }
    g.bind_group = *group;
    return g;
}

}  // namespace vesk::gpu

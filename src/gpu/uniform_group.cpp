/*
 * Builds a renderer's uniform block as three GPU objects in dependency order: the buffer, the
 * layout that describes it, then the bind group that joins the two. The caller receives the three
 * handles in one struct and later hands that struct back to release, which also resets it to
 * defaults. A failure after the first step undoes the earlier ones before the error is returned.
 */
#include "gpu/uniform_group.h"

namespace vesk::gpu {

void UniformGroup::release(const Device& device) {
    device.release(bind_group);
    device.release(layout);
    device.release(buffer);
    *this = UniformGroup{};
}

UniformGroupLabels UniformGroupLabels::prefixed(std::string_view prefix) {
    const std::string p(prefix);
    return {.buffer = p + "-u", .layout = p + "-bl", .bind_group = p + "-bg"};
}

Result<UniformGroup> create_uniform_group(const Device& device, uint64_t size, const UniformGroupLabels& labels,
                                          const UniformGroupExtras& extras) {
    UniformGroup g;
    auto buffer =
        device.create_buffer({.label = labels.buffer, .size = size, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
    if (!buffer) return std::unexpected(buffer.error());
    g.buffer = *buffer;
    std::vector<BindGroupLayoutEntry> entries{
        {.binding = 0, .visibility = extras.visibility, .type = BindingType::UniformBuffer}};
    // Binding 0 belongs to the block, so extras number theirs from 1, and a layout entry added
    // here needs a binding of the same number in extras.bindings.
    entries.insert(entries.end(), extras.entries.begin(), extras.entries.end());
    auto layout = device.create_bind_group_layout({.label = labels.layout, .entries = std::move(entries)});
    if (!layout) {
        // The buffer already exists at this point; layout and bind_group are still at their
        // defaults.
        g.release(device);
        return std::unexpected(layout.error());
    }
    g.layout = *layout;
    std::vector<BindGroupEntry> bindings{{0, BufferBinding{g.buffer}}};
    bindings.insert(bindings.end(), extras.bindings.begin(), extras.bindings.end());
    auto group = device.create_bind_group({.label = labels.bind_group, .layout = g.layout, .entries = std::move(bindings)});
    if (!group) {
        g.release(device);
        return std::unexpected(group.error());
    }
    g.bind_group = *group;
    return g;
}

}  // namespace vesk::gpu

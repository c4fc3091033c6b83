/*
 * Owns the lamp uniform buffer with its layout and bind group, and refreshes the buffer's contents
 * from the lamps collected each update. The bind group refers to the buffer itself, so updates
 * change what shaders read without rebuilding it.
 */
#include "lights/night_lamps.h"

namespace vesk::lights {

Result<NightLamps> NightLamps::create(const gpu::Device& device) {
    NightLamps out;
    out.frame.lamps.reserve(LAMP_MAX);
    out.frame.sources.reserve(LAMP_MAX);
    // Gives the buffer a lamp count of 0, so it can be bound before the first update.
    const LampBlock zero{};
    auto buffer = device.create_buffer_init(
        {.label = "lamps-u", .size = sizeof(LampBlock), .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst},
        std::as_bytes(std::span(&zero, 1)));
    if (!buffer) return std::unexpected(buffer.error());
    out.uniform = *buffer;
    auto layout = device.create_bind_group_layout(
        {.label = "lamps-bl",
         .entries = {{.binding = 0, .visibility = gpu::ShaderStage::VertexFragment,
                      .type = gpu::BindingType::UniformBuffer}}});
    if (!layout) return std::unexpected(layout.error());
    out.layout = *layout;
    // Comes last because it needs both the layout and the buffer.
    auto group = device.create_bind_group(
        {.label = "lamps-bg", .layout = out.layout, .entries = {{0, gpu::BufferBinding{out.uniform}}}});
    if (!group) return std::unexpected(group.error());
    out.bind_group = *group;
    return out;
}

Result<void> NightLamps::update(const gpu::Queue& queue, const Camera& camera, std::span<const Building> buildings,
                                const Terrain& terrain, const glm::vec3& sun_dir) {
    collect_lamps(frame, camera, buildings, terrain, sun_dir);
    // The block is built afresh and written whole, so lamps from a longer previous list do not
    // linger.
    const LampBlock block = lamp_block(frame.lamps);
    return queue.write_buffer(uniform, 0, std::as_bytes(std::span(&block, 1)));
}

void NightLamps::release(const gpu::Device& device) {
    // Reverse order of creation: the group goes before what it refers to.
    device.release(bind_group);
    device.release(layout);
    device.release(uniform);
    bind_group = {};
    layout = {};
    uniform = {};
}

}  // namespace vesk::lights

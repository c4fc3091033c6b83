// Headless device and texture read-back.

#include <cstring>

#include "gpu/headless.h"

namespace vesk::gpu {

// Opens a device without a visible window and copies texture contents back to memory. read_texture
// records a copy into a temporary buffer, submits it, maps the buffer and strips the row padding;
// the buffer is released on success and on failure alike.
Result<HeadlessDevice> make_headless_device() {
    auto instance = Instance::create();
    if (!instance) return std::unexpected(instance.error());
    // No compatible surface is given, so request_adapter makes a hidden 1×1 window for the
    // context.
    auto adapter = instance->request_adapter({.power_preference = PowerPreference::HighPerformance});
    if (!adapter) return std::unexpected(adapter.error());
    auto device = adapter->request_device({.label = "device", .required_limits = {}});
    if (!device) return std::unexpected(device.error());
    Queue queue = device->queue();
    // The local adapter may go away here: the device shares its state, including the window and
    // the context.
    return HeadlessDevice{std::move(*instance), std::move(*device), std::move(queue)};
}

Result<Image> read_texture(const Device& device, const Queue& queue, Texture texture, uint32_t mip_level,
                           uint32_t layer) {
    auto desc = device.texture_desc(texture);
    if (!desc) return std::unexpected(desc.error());
    Image img;
    // Each level halves the size, rounded down but never below 1: a width of 5 gives 2 at level 1
    // and 1 at level 3.
    img.width = std::max(1u, desc->size.width >> mip_level);
    img.height = std::max(1u, desc->size.height >> mip_level);
    img.bytes_per_texel = bytes_per_texel(desc->format);
    const uint32_t row = img.width * img.bytes_per_texel;
    // For example, 100 texels of 4 bytes make a row of 400, padded to 512; a row of 256 stays 256.
    const uint32_t padded = (row + 255) / 256 * 256;  // copies need rows on 256-byte steps
    auto buffer = device.create_buffer({.label = "read-back",
                                        .size = uint64_t(padded) * img.height,
                                        .usage = BufferUsage::CopyDst | BufferUsage::MapRead});
    if (!buffer) return std::unexpected(buffer.error());
    auto enc = device.create_command_encoder("read-back");
    enc.copy_texture_to_buffer({.texture = texture, .mip_level = mip_level, .origin = {0, 0, layer}},
                               {.buffer = *buffer, .layout = {.bytes_per_row = padded}},
                               {img.width, img.height, 1});
    // Use this for failures once the buffer exists, since a plain return would leave it live.
    auto done = [&](Error e) -> Result<Image> {
        device.release(*buffer);
        return std::unexpected(std::move(e));
    };
    auto cmd = enc.finish();
    if (!cmd) return done(cmd.error());
    if (auto ok = queue.submit(*cmd); !ok) return done(ok.error());
    auto bytes = device.map_read(*buffer);
    if (!bytes) return done(bytes.error());
    img.bytes.resize(size_t(row) * img.height);
    for (uint32_t y = 0; y < img.height; ++y)
        std::memcpy(img.bytes.data() + size_t(y) * row, bytes->data() + size_t(y) * padded, row);
    // The mapped span must not be read after this, so the rows are copied out first.
    device.unmap(*buffer);
    device.release(*buffer);
    return img;
}

}  // namespace vesk::gpu

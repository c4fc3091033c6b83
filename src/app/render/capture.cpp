/*
 * Copies a rendered texture into a mappable buffer, waits for the GPU, repacks the rows as tight
 * RGBA and writes them to an image file. Each failing step returns its error, and the buffer is
 * released on every path.
 */
#include "app/render/capture.h"

#include <cstring>

#include "app/app_state.h"
#include "core/log.h"
#include "texture/image_codec.h"

namespace vesk {
namespace app {

uint32_t capture_row_pitch(uint32_t width) {
    constexpr uint32_t ALIGN = 256;
    // Width 100 needs 400 bytes and gets a pitch of 512; width 64 needs exactly 256 and stays
    // there.
    return (4 * width + ALIGN - 1) / ALIGN * ALIGN;
}

std::vector<uint8_t> pack_rgba_rows(std::span<const std::byte> rows, uint32_t pitch, uint32_t width,
                                    uint32_t height, gpu::TextureFormat format) {
    const size_t row_bytes = size_t{4} * width;
    std::vector<uint8_t> out(row_bytes * height);
    // Source rows start a pitch apart but only row_bytes are taken from each, which drops the
    // alignment padding.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(out.data() + row_bytes * y, rows.data() + size_t{pitch} * y, row_bytes);
    if (format == gpu::TextureFormat::Bgra8Unorm || format == gpu::TextureFormat::Bgra8UnormSrgb)
        for (size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
    return out;
}

}  // namespace app

Result<void> AppState::capture_screenshot(gpu::Texture texture, uint32_t width, uint32_t height,
                                          gpu::TextureFormat format, const std::string& path) {
    const gpu::Device& device = gpu.device;
    const uint32_t pitch = app::capture_row_pitch(width);
    auto buffer = device.create_buffer(
        {"cap-buf", uint64_t{pitch} * height, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    if (!buffer) return std::unexpected(buffer.error());
    // Declared after the creation check, so it releases a buffer that exists, on early error
    // returns too.
    struct Release {
        const gpu::Device& d;
        gpu::Buffer b;
        ~Release() { d.release(b); }
    } release{device, *buffer};

    auto encoder = device.create_command_encoder("cap-copy");
    encoder.copy_texture_to_buffer(gpu::ImageCopyTexture{texture, 0, {}},
                                   gpu::ImageCopyBuffer{*buffer, gpu::ImageDataLayout{0, pitch, height}},
                                   gpu::Extent3d{width, height, 1});
    auto commands = encoder.finish();
    if (!commands) return std::unexpected(commands.error());
    if (auto r = gpu.queue.submit(*commands); !r) return std::unexpected(r.error());
    // The copy must have finished on the GPU before the buffer is mapped for reading.
    device.poll_wait();
    auto mapped = device.map_read(*buffer);
    if (!mapped) return std::unexpected(mapped.error());
    // The pixels are copied out here because the mapped bytes may not be read after unmap.
    texture::Rgba8Image image{width, height, app::pack_rgba_rows(*mapped, pitch, width, height, format)};
    device.unmap(*buffer);
    if (auto w = texture::write_image(path, image); !w) return w;
    log::target("vesk").info("Saved screenshot to {}", path);
    return {};
}

}  // namespace vesk

/*
 * Turns an image file or raw RGBA8 pixels into a texture, view and sampler that the caller must
 * release. Each mip level is computed from the one before and written to the queue in turn, so
 * only the current level and its successor are in memory. A failure part way releases what was
 * already created before the error is returned.
 */
#include "texture/render/equirect.h"

#include "texture/render/image_anisotropy.h"

#include "texture/image_codec.h"

namespace vesk::texture {

// Releases in reverse order of creation, then resets the members so that no stale handle remains.
void EquirectTexture::release(const gpu::Device& device) {
    device.release(sampler);
    device.release(view);
    device.release(texture);
    *this = {};
}

Result<EquirectTexture> upload_equirect(const gpu::Device& device, const gpu::Queue& queue,
                                        std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                        const std::string& label) {
    if (rgba.size() != size_t{width} * height * 4 || width == 0 || height == 0)
        return failf("equirect '{}': {} bytes for {}×{} RGBA8", label, rgba.size(), width, height);
    const uint32_t levels = full_mip_count(width, height);
    gpu::TextureDesc desc;
    desc.label = label;
    desc.size = {width, height, 1};
    desc.mip_level_count = levels;
    desc.format = gpu::TextureFormat::Rgba8UnormSrgb;
    desc.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
    auto texture = device.create_texture(desc);
    if (!texture) return std::unexpected(texture.error());
    EquirectTexture out;
    out.texture = *texture;

    // A copy, because the loop replaces level with ever smaller ones while rgba belongs to the
    // caller.
    Rgba8Image level{width, height, std::vector<uint8_t>(rgba.begin(), rgba.end())};
    for (uint32_t i = 0; i < levels; ++i) {
        auto written = queue.write_texture(gpu::ImageCopyTexture{out.texture, i, {}}, std::as_bytes(std::span(level.pixels)),
                                           gpu::ImageDataLayout{0, level.width * 4, level.height},
                                           gpu::Extent3d{level.width, level.height, 1});
        if (!written) {
            out.release(device);
            return std::unexpected(written.error());
        }
        // A 4×2 image has 3 levels: 4×2, 2×1 and 1×1. The condition skips a halving after the
        // last, whose result would go unused.
        if (i + 1 < levels) level = half_level_truncating(level);
    }
    auto view = device.create_view(out.texture);
    if (!view) {
        out.release(device);
        return std::unexpected(view.error());
    }
    out.view = *view;
    gpu::SamplerDesc sd;
    sd.label = "equirect-sampler";
    // Only u repeats, because the left and right edges of the map are the same meridian and
    // filtering must blend across them.
    sd.address_mode_u = gpu::AddressMode::Repeat;
    sd.mag_filter = sd.min_filter = sd.mipmap_filter = gpu::FilterMode::Linear;
    sd.lod_min_clamp = 0.0f;
    // A 32-bit edge gives at most 32 levels, the last at index 31, so this clamp cuts none off.
    sd.lod_max_clamp = 32.0f;
    sd.max_anisotropy = image_anisotropy(device, 16);
    auto sampler = device.create_sampler(sd);
    if (!sampler) {
        out.release(device);
        return std::unexpected(sampler.error());
    }
    out.sampler = *sampler;
    return out;
}

// Decoding always yields four channels, so the pixels fit the size check in upload_equirect.
// Decode errors gain the label here.
Result<EquirectTexture> load_equirect(const gpu::Device& device, const gpu::Queue& queue,
                                      std::span<const uint8_t> file_bytes, const std::string& label) {
    auto img = decode_rgba8(file_bytes);
    if (!img) return std::unexpected(img.error().context(fmt::format("equirect '{}'", label)));
    return upload_equirect(device, queue, img->pixels, img->width, img->height, label);
}

}  // namespace vesk::texture

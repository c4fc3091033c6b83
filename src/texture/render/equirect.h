#pragma once
// Equirectangular colour maps on the GPU (the globe's colour map, the pack's baked surface):
// an sRGB texture with its whole mip chain built on the processor, and a sampler that wraps
// in longitude and clamps at the poles.

#include <cstdint>
#include <span>
#include <string>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::texture {

struct EquirectTexture {
    gpu::Texture texture{};
    gpu::TextureView view{};
    gpu::Sampler sampler{};  // "equirect-sampler"

    void release(const gpu::Device& device);
};

// Uploads width × height RGBA8 pixels (rows top first) with every mip level.
Result<EquirectTexture> upload_equirect(const gpu::Device& device, const gpu::Queue& queue,
                                        std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                        const std::string& label);

// Decodes an image file (PNG, JPEG or BMP) and uploads it.
Result<EquirectTexture> load_equirect(const gpu::Device& device, const gpu::Queue& queue,
                                      std::span<const uint8_t> file_bytes, const std::string& label);

}  // namespace vesk::texture

#pragma once
// A device without a visible window (SDL's offscreen driver when SDL_VIDEODRIVER=offscreen,
// a hidden window otherwise), for tests, benchmarks and offscreen capture.

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::gpu {

struct HeadlessDevice {
    Instance instance{};
    Device device{};
    Queue queue{};
};

Result<HeadlessDevice> make_headless_device();

// A texture level read back: rows top first, tightly packed (width × bytes per texel).
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytes_per_texel = 0;
    std::vector<std::byte> bytes{};
};

// Copies one layer of one mip level through a mapped buffer (the texture needs CopySrc).
Result<Image> read_texture(const Device& device, const Queue& queue, Texture texture,
                           uint32_t mip_level = 0, uint32_t layer = 0);

}  // namespace vesk::gpu

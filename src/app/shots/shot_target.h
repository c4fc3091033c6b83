#pragma once
// The offscreen texture a shot renders into and captures from: one level, one sample, the
// surface's format, usable as a render attachment and as a copy source.

#include <string>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::app {

struct ShotTarget {
    gpu::Texture texture{};
    gpu::TextureView view{};

    static Result<ShotTarget> create(const gpu::Device& device, const std::string& label, uint32_t width,
                                     uint32_t height, gpu::TextureFormat format);
    void release(const gpu::Device& device);
};

}  // namespace vesk::app

#pragma once
// The offscreen texture a shot renders into and captures from: one level, one sample, the
// surface's format, usable as a render attachment, as a copy source and as a copy destination
// (the shot's warm-up copies kept ground back into it).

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

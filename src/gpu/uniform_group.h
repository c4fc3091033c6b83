#pragma once
// A renderer's own uniform block as its bind group: one buffer at binding 0, seen by both
// shader stages, with its layout and its group. Most renderers' group 0 is exactly this.

#include <cstdint>
#include <string>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::gpu {

struct UniformGroup {
    Buffer buffer{};  // Uniform | CopyDst, written through the queue
    BindGroupLayout layout{};
    BindGroup bind_group{};
};

struct UniformGroupLabels {
    std::string buffer;
    std::string layout;
    std::string bind_group;
};

// `size` is the block's std140 size in bytes. On failure nothing made is left behind.
Result<UniformGroup> create_uniform_group(const Device& device, uint64_t size, const UniformGroupLabels& labels);

}  // namespace vesk::gpu

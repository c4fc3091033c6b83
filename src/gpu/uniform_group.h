#pragma once
// A renderer's own uniform block as its bind group: one buffer at binding 0 with its layout and
// its group. Most renderers' group 0 is exactly this; some add textures and samplers after it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::gpu {

struct UniformGroup {
    Buffer buffer{};  // Uniform | CopyDst, written through the queue
    BindGroupLayout layout{};
    BindGroup bind_group{};

    void release(const Device& device);
};

struct UniformGroupLabels {
    std::string buffer;
    std::string layout;
    std::string bind_group;

    // "<prefix>-u", "<prefix>-bl", "<prefix>-bg"
    static UniformGroupLabels prefixed(std::string_view prefix);
};

// What a group adds after its block: the block's stages and further entries (binding 1, ...).
struct UniformGroupExtras {
    ShaderStage visibility = ShaderStage::VertexFragment;
    std::vector<BindGroupLayoutEntry> entries{};
    std::vector<BindGroupEntry> bindings{};
};

// `size` is the block's std140 size in bytes. On failure nothing made is left behind.
Result<UniformGroup> create_uniform_group(const Device& device, uint64_t size, const UniformGroupLabels& labels,
                                          const UniformGroupExtras& extras = {});

}  // namespace vesk::gpu

#pragma once
// The colony's night lamps on the GPU: the block "lamps-u" and its group-1 layout and bind
// group, which every lit pipeline and draw takes.

#include <span>

#include "core/result.h"
#include "gpu/layer.h"
#include "lights/lamp_list.h"

namespace vesk::lights {

struct NightLamps {
    LampFrame frame;  // this frame's lamps and their CPU copies
    gpu::Buffer uniform{};
    gpu::BindGroupLayout layout{};
    gpu::BindGroup bind_group{};

    // Both lists empty, the block all zeros (read by the shaders as no lamps).
    static Result<NightLamps> create(const gpu::Device& device);

    // Rebuilds the lamps for this camera and sun and writes the whole block.
    Result<void> update(const gpu::Queue& queue, const Camera& camera, std::span<const Building> buildings,
                        const Terrain& terrain, const glm::vec3& sun_dir);

    std::span<const LampSource> sources() const { return frame.sources; }

    void release(const gpu::Device& device);
};

}  // namespace vesk::lights

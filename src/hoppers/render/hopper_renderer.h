#pragma once
// The hopper renderer: one instanced draw of the hopper mesh for at most four ships, legs,
// fins and the crash pit posed by the vertex shader from one float per ship.

#include <span>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "gpu/layer.h"
#include "hoppers/render/hopper_instances.h"

namespace vesk::hoppers {

struct HopperTarget {
    gpu::TextureFormat color_format = gpu::TextureFormat::Bgra8UnormSrgb;
    uint32_t sample_count = 1;
};

std::string_view hopper_shader();

struct HopperRenderer {
    gpu::Buffer vertices{};   // "hopper-v"
    gpu::Buffer indices{};    // "hopper-i"
    uint32_t index_count = 0;
    gpu::Buffer instances{};  // "hopper-inst", four records, never grown
    gpu::Buffer uniform{};    // "hopper-u"
    gpu::BindGroupLayout layout{};
    gpu::BindGroup bind_group{};
    gpu::PipelineLayout pipeline_layout{};
    gpu::ShaderModule shader{};
    gpu::RenderPipeline pipeline{};
    uint32_t count = 0;

    static Result<HopperRenderer> create(const gpu::Device& device, const HopperTarget& target);

    // `hide` leaves out the ships of `hidden_side` (the player's own, seen from the cockpit).
    // A snapshot without hoppers leaves the uniform as it was.
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun_dir,
                        std::span<const SnapshotHopper> hoppers, const Terrain& terrain, bool hide,
                        uint8_t hidden_side);
    // update with the matrix and eye given: the shot mode's and the image checks' entry.
    Result<void> write_frame(const gpu::Queue& queue, const glm::mat4& view_proj, const DVec3& eye,
                             const glm::vec3& sun_dir, std::span<const SnapshotHopper> hoppers, const Terrain& terrain,
                             bool hide, uint8_t hidden_side);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::hoppers

#pragma once
// The combat beams on the GPU: "laser-v" for 1,500 beams, the static "laser-i", and a shader
// that runs blue pulses from the shooter to the target while the beam flickers.

#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "effects/effect_pipeline.h"
#include "gpu/layer.h"
#include "lasers/laser_beams.h"

namespace vesk::lasers {

// The uniform block "laser-u": view-projection and (time, 0, 0, 0).
struct LaserUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 params{0.0f};
};
static_assert(sizeof(LaserUnif) == 80);

struct LaserRenderer {
    std::vector<LaserVertex> vertices;
    effects::EffectPipeline pipeline;
    gpu::Buffer vertex_buffer{};  // "laser-v"
    gpu::Buffer index_buffer{};   // "laser-i"
    uint32_t count = 0;  // indices

    static Result<LaserRenderer> create(const gpu::Device& device, const effects::EffectTarget& target);
    // `in.eye` and `in.camera_distance` are taken from the camera.
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, float time_s, BeamInput in);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::lasers

#pragma once
// The progress bars on the GPU: up to 256 instanced billboard strips in "bars-v" with a dark
// backing, a pulsing neon frame and a gradient fill with a wavy front.

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "effects/effect_pipeline.h"
#include "gpu/layer.h"
#include "bars/bar_instances.h"

namespace vesk::bars {

// The uniform block "bars-u": view-projection, the screen's world axes and (time, 0, 0, 0).
struct BarUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 right{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
    glm::vec4 params{0.0f};
};
static_assert(sizeof(BarUnif) == 112);

// The block of a view-projection at a time: axes from the matrix's first two rows.
BarUnif bar_block(const glm::mat4& view_proj, float time_s);

struct BarRenderer {
    std::vector<BarInstance> instances;
    effects::EffectPipeline pipeline;
    gpu::Buffer vertex_buffer{};  // "bars-v"
    uint32_t count = 0;
    bool hidden = false;

    static Result<BarRenderer> create(const gpu::Device& device, const effects::EffectTarget& target);
    // Nothing while hidden, without buildings or from above 2,000 m.
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, const WorldSnapshot& snap,
                        float time_s);
    // Uploads the instances as they stand.
    Result<void> upload(const gpu::Queue& queue);
    Result<void> write_block(const gpu::Queue& queue, const BarUnif& block) const;
    // Switches the bars off (the count drops at once) or on again (from the next update).
    void set_hidden(bool hide);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::bars

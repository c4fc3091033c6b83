#pragma once
// The status windows on the GPU: the label atlas "bubble-atlas" baked once, up to 1,500
// instanced billboard windows in "bubble-v", each a dark rounded box with a faction-coloured
// frame, a pointer down to its unit and the status text, scrolling when it is too wide.

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "bubbles/bubble_windows.h"
#include "camera/camera.h"
#include "core/result.h"
#include "effects/effect_pipeline.h"
#include "gpu/layer.h"

namespace vesk::bubbles {

// The uniform block "bubble-u": view-projection, the screen's world axes and (time, 240, 0, 0).
struct BubbleUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 right{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
    glm::vec4 params{0.0f};
};
static_assert(sizeof(BubbleUnif) == 112);

BubbleUnif bubble_block(const glm::mat4& view_proj, float time_s);

struct BubbleRenderer {
    BubbleScene scene;
    effects::EffectPipeline pipeline;
    gpu::Texture atlas{};  // "bubble-atlas"
    gpu::TextureView atlas_view{};
    gpu::Sampler sampler{};       // "bubble-smp"
    gpu::Buffer vertex_buffer{};  // "bubble-v"
    uint32_t count = 0;

    // Hidden from the start when VESK_NOBUBBLES is "1".
    static Result<BubbleRenderer> create(const gpu::Device& device, const gpu::Queue& queue,
                                         const effects::EffectTarget& target);
    // `in.eye` and `in.camera_distance` are taken from the camera. Prints the VESK_BUBDBG line.
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, float time_s, BubbleInput in);
    // Switches the windows off (the count drops at once) or on again (from the next update).
    void set_hidden(bool hidden);
    Result<void> upload(const gpu::Queue& queue);
    Result<void> write_block(const gpu::Queue& queue, const BubbleUnif& block) const;
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::bubbles

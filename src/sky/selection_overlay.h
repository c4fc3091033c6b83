#pragma once
// The box-selection rectangle while the player drags: a translucent green fill with a dark
// green border about 2.5 pixels wide, drawn over the world before the HUD.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "core/result.h"
#include "gpu/layer.h"
#include "sky/sky.h"

namespace vesk::sky {

inline constexpr glm::vec4 OVERLAY_BORDER{0.05f, 0.35f, 0.12f, 0.95f};
inline constexpr glm::vec4 OVERLAY_FILL{0.20f, 1.0f, 0.45f, 0.18f};

// The uniform block "overlay-u": rect = min x, min y, max x, max y in NDC.
struct OverlayBlock {
    glm::vec4 rect{0.0f};
    glm::vec4 inv_size{0.0f};
};
static_assert(sizeof(OverlayBlock) == 32);

// Per-axis minimum and maximum of the drag's two corners (NDC), whichever way it runs.
glm::vec4 drag_rect(const glm::vec2& a, const glm::vec2& b);

struct SelectionOverlay {
    gpu::Buffer uniform{};
    gpu::BindGroupLayout layout{};
    gpu::BindGroup bind_group{};
    gpu::PipelineLayout pipeline_layout{};
    gpu::ShaderModule shader{};
    gpu::RenderPipeline pipeline{};
    glm::vec4 rect{0.0f};
    bool visible = false;
    OverlayBlock written{};  // the block of the last update

    static Result<SelectionOverlay> create(const gpu::Device& device, const SkyTarget& target);
    // The frame's drag: corners in NDC while a selection drag is active, none otherwise.
    void set_drag(const glm::vec2& a, const glm::vec2& b);
    void clear_drag();
    // Writes the block every frame, shown or not.
    Result<void> update(const gpu::Queue& queue, uint32_t width, uint32_t height);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::sky

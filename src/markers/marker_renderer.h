#pragma once
// The order markers on the GPU: the scene's vertices in "markers-v", which grows to the next
// power of two when a frame needs more, drawn with straight alpha blending.

#include <span>

#include "camera/camera.h"
#include "core/result.h"
#include "effects/effect_pipeline.h"
#include "gpu/layer.h"
#include "markers/marker_geometry.h"

namespace vesk::markers {

inline constexpr uint64_t MARKER_START_CAPACITY = 65536;

struct MarkerRenderer {
    MarkerScene scene;
    effects::EffectPipeline pipeline;
    gpu::Buffer vertex_buffer{};  // "markers-v"
    uint64_t capacity = MARKER_START_CAPACITY;
    uint32_t count = 0;

    static Result<MarkerRenderer> create(const gpu::Device& device, const effects::EffectTarget& target);
    // The frame has replaced scene.orders and scene.rallies before this.
    Result<void> update(const gpu::Device& device, const gpu::Queue& queue, const Camera& camera, float aspect,
                        float width, float height, const Terrain& terrain, std::span<const Building> buildings);
    // Writes the scene's vertices, growing "markers-v" first when they do not fit.
    Result<void> upload(const gpu::Device& device, const gpu::Queue& queue);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::markers

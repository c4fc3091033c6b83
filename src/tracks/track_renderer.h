#pragma once
// The footprints on the GPU: one instanced quad draw of the visible prints.

#include <glm/mat4x4.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "gpu/layer.h"
#include "gpu/scene_program.h"
#include "tracks/track_ring.h"

namespace vesk::tracks {

struct TrackUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 params{0.0f};  // x: time, y: life
};
static_assert(sizeof(TrackUnif) == 80);

struct TrackRenderer {
    TrackRing ring;
    std::vector<TrackInstance> records;
    gpu::Buffer instances{};  // "tracks-v"
    gpu::SceneProgram bindings;  // "tracks-u" ...
    gpu::RenderPipeline pipeline{};
    uint32_t count = 0;
    bool disabled = false;

    // Reads VESK_NOTRACKS.
    static Result<TrackRenderer> create(const gpu::Device& device, gpu::TextureFormat format, uint32_t sample_count);
    // Prints the VESK_TRACKSDBG line when due.
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, const WorldSnapshot& snap,
                        std::span<const DVec3> positions, std::span<const DVec3> facings, const Terrain& terrain,
                        float scale, float time);
    Result<void> write_block(const gpu::Queue& queue, const TrackUnif& block) const;
    // Uploads `records` as they stand.
    Result<void> upload(const gpu::Queue& queue);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::tracks

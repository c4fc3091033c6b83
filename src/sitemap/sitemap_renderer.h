#pragma once
// The build-site overlay on the GPU: up to 8,192 tiles in "sitemap-v" with the fixed index
// list "sitemap-i", greenish where the building may stand, crimson where not, grey untested.

#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "effects/effect_pipeline.h"
#include "gpu/layer.h"
#include "sitemap/site_tiles.h"

namespace vesk::sitemap {

// The uniform block "sitemap-u": view-projection and (time, 0, 0, 0).
struct SiteUnif {
    glm::mat4 view_proj{1.0f};
    glm::vec4 params{0.0f};
};
static_assert(sizeof(SiteUnif) == 80);

inline constexpr uint64_t SITE_VERTEX_BYTES = SITE_MAX_TILES * 4 * sizeof(SiteVertex);
inline constexpr uint64_t SITE_INDEX_BYTES = SITE_MAX_TILES * 6 * sizeof(uint32_t);

struct SiteMapRenderer {
    effects::EffectPipeline pipeline;
    gpu::Buffer vertex_buffer{};  // "sitemap-v"
    gpu::Buffer index_buffer{};   // "sitemap-i"
    std::vector<SiteVertex> vertices;  // the last update's, kept to reuse its storage
    uint32_t count = 0;                // indices

    static Result<SiteMapRenderer> create(const gpu::Device& device, const effects::EffectTarget& target);
    // `cells` are the evaluated cells; half_side_m = 0.42 × the grid's cell size. With no cell
    // nothing is written, not even the uniform block.
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, std::span<const SiteCell> cells,
                        const Terrain& terrain, double half_side_m, float time_s);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::sitemap

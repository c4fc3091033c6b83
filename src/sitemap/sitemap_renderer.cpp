/*
 * Draws the build-site overlay as one indexed batch of tiles. create() sets up the pipeline, an
 * index buffer filled once for the maximum tile count, and a vertex buffer that update() refills.
 * draw() uses the index count update() left behind, so update() has to come first whenever cells,
 * camera or time change.
 */
#include "sitemap/sitemap_renderer.h"

#include "effects/quad_buffers.h"

namespace vesk::sitemap {
namespace {

using namespace gpu;

// build_tiles sets fade to 1 on every corner, so body is 0 and rim is 1: opacity is 0.34 times the
// pulse, which swings between 0.88 and 1, and half as much again for denied cells. The colour
// leaves already multiplied by its alpha.
constexpr const char* SITEMAP_RENDERER_SHADER = R"(// Build-site overlay: draped tiles coloured by suitability, pulsing faintly.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 params;
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in float fade;
layout(location = 2) in float ok;
layout(location = 0) out float v_fade;
layout(location = 1) out float v_ok;
void vs_main() {
    gl_Position = U.view_proj * vec4(pos, 1.0);
    v_fade = fade;
    v_ok = ok;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in float v_fade;
layout(location = 1) in float v_ok;
layout(location = 0) out vec4 out_color;
void fs_main() {
    float d = v_fade;
    float body = 1.0 - smoothstep(0.55, 1.0, d);
    float rim = smoothstep(0.72, 0.95, d);
    float pulse = 0.94 + 0.06 * sin(1.1 * U.params.x);
    vec3 colour = v_ok > 0.75 ? vec3(0.20, 1.00, 0.45) : vec3(0.95, 0.02, 0.42);
    if (v_ok > 0.25 && v_ok < 0.75) colour = vec3(0.55, 0.58, 0.62);
    float deny = v_ok < 0.25 ? 1.5 : 1.0;
    float a = (0.16 * body + 0.34 * rim) * pulse * deny;
    out_color = vec4(colour * a, a);
}
#endif
)";

}  // namespace

Result<SiteMapRenderer> SiteMapRenderer::create(const Device& device, const effects::EffectTarget& target) {
    SiteMapRenderer r;
    auto pipeline = effects::EffectPipeline::create(
        device, {.prefix = "sitemap",
                 .shader = SITEMAP_RENDERER_SHADER,
                 .uniform_size = sizeof(SiteUnif),
                 .buffers = {{.array_stride = sizeof(SiteVertex),
                              .step_mode = VertexStepMode::Vertex,
                              .attributes = {{VertexFormat::Float32x3, 0, 0},
                                             {VertexFormat::Float32, 12, 1},
                                             {VertexFormat::Float32, 16, 2}}}},
                 .target = target});
    VESK_TRY(pipeline);
    r.pipeline = *pipeline;
    const std::vector<uint32_t> indices = tile_indices();
    auto buffers = effects::create_quad_buffers(device, "sitemap", SITE_VERTEX_BYTES, indices);
    if (!buffers) {
        // The pipeline already exists here, so a failure must release it before returning.
        r.release(device);
        return std::unexpected(buffers.error().context("sitemap"));
    }
    r.vertex_buffer = buffers->vertices;
    r.index_buffer = buffers->indices;
    // Reserved for the maximum tile count, so later refills in update() need no allocation.
    r.vertices.reserve(SITE_MAX_TILES * 4);
    return r;
}

Result<void> SiteMapRenderer::update(const Queue& queue, const Camera& camera, float aspect,
                                     std::span<const SiteCell> cells, const Terrain& terrain, double half_side_m,
                                     float time_s) {
    // Cleared first, so an empty grid or a failed write leaves draw() with zero indices rather
    // than the previous count.
    count = 0;
    if (cells.empty()) return {};
    const SiteUnif block{camera.view_proj(aspect), {time_s, 0.0f, 0.0f, 0.0f}};
    VESK_TRY(queue.write_buffer(pipeline.uniform(), 0, std::as_bytes(std::span(&block, 1))));
    build_tiles(vertices, cells, terrain, camera.eye(), half_side_m);
    VESK_TRY(queue.write_buffer_of(vertex_buffer, 0, std::span<const SiteVertex>(vertices)));
    // Four vertices make a tile and six indices draw it: 400 vertices give 600 indices.
    count = static_cast<uint32_t>(vertices.size() / 4 * 6);
    return {};
}

void SiteMapRenderer::draw(RenderPass& pass) const {
    effects::draw_quads(pass, pipeline, vertex_buffer, index_buffer, count);
}

void SiteMapRenderer::release(const Device& device) {
    device.release(index_buffer);
    device.release(vertex_buffer);
    pipeline.release(device);
    // With empty handles and a zero count, this object no longer refers to the released buffers.
    index_buffer = {};
    vertex_buffer = {};
    count = 0;
}

}  // namespace vesk::sitemap

/*
 * Draws the frame's beams from one vertex buffer that is refilled on update and one index buffer
 * that is filled once at creation. Each frame update must run before draw: it writes the uniform
 * block, rebuilds the CPU vertices and sets the index count that draw passes on. Both buffers are
 * sized for MAX_BEAMS, the same limit build_beams applies, so the upload fits.
 */
#include "lasers/laser_renderer.h"

#include "effects/quad_buffers.h"

namespace vesk::lasers {
namespace {

using namespace gpu;

// A pulse repeats every 3 m and moves 55 m per second towards growing v_along, which is from the
// shooter to the target. Within one period x from 0.16 to 0.50 is fully lit, about 1 m. The beam
// fades in and out over 0.9 m at both ends, and flicker swings between 0.24 and 1.0. At the centre
// of a pulse core plus halo reaches 1.3, hence the clamp on alpha. The colour is written already
// multiplied by alpha.
constexpr const char* LASER_RENDERER_SHADER = R"(// Laser beams: camera-facing ribbons with running pulses, a bright core and a halo.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 params;
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in float along;
layout(location = 2) in vec4 extra;
layout(location = 0) out float v_along;
layout(location = 1) out float v_across;
layout(location = 2) out float v_length;
layout(location = 3) out float v_phase;
void vs_main() {
    gl_Position = U.view_proj * vec4(pos, 1.0);
    v_along = along;
    v_across = extra.x;
    v_length = extra.y;
    v_phase = extra.z;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in float v_along;
layout(location = 1) in float v_across;
layout(location = 2) in float v_length;
layout(location = 3) in float v_phase;
layout(location = 0) out vec4 out_color;
void fs_main() {
    float t = U.params.x;
    float x = fract((v_along - 55.0 * t - 11.0 * v_phase) / 3.0);
    float dash = smoothstep(0.02, 0.16, x) * (1.0 - smoothstep(0.50, 0.62, x));
    float c2 = v_across * v_across;
    float core = exp(-7.0 * c2);
    float halo = 0.30 * exp(-1.6 * c2);
    float ends = smoothstep(0.0, 0.9, v_along) * smoothstep(0.0, 0.9, v_length - v_along);
    float flicker = 0.62 + 0.28 * sin(9.0 * t + 6.283 * v_phase) + 0.10 * sin(31.0 * t + 12.0 * v_phase);
    float a = (core * dash + halo * (0.35 + 0.65 * dash)) * ends * flicker;
    vec3 colour = vec3(0.10, 0.45, 1.0) + vec3(0.25, 0.30, 0.0) * core * dash;
    float alpha = min(a, 1.0);
    out_color = vec4(colour * alpha, alpha);
}
#endif
)";

}  // namespace

Result<LaserRenderer> LaserRenderer::create(const Device& device, const effects::EffectTarget& target) {
    LaserRenderer r;
    // The attribute offsets 0, 12 and 16 follow the fields of LaserVertex, and the last number of
    // each is the shader's input location; change all three places together.
    auto pipeline = effects::EffectPipeline::create(
        device, {.prefix = "laser",
                 .shader = LASER_RENDERER_SHADER,
                 .uniform_size = sizeof(LaserUnif),
                 .buffers = {{.array_stride = sizeof(LaserVertex),
                              .step_mode = VertexStepMode::Vertex,
                              .attributes = {{VertexFormat::Float32x3, 0, 0},
                                             {VertexFormat::Float32, 12, 1},
                                             {VertexFormat::Float32x4, 16, 2}}}},
                 .target = target});
    VESK_TRY(pipeline);
    r.pipeline = *pipeline;
    const std::vector<uint32_t> indices = beam_indices();
    auto buffers = effects::create_quad_buffers(device, "laser", MAX_BEAMS * 4 * sizeof(LaserVertex), indices);
    if (!buffers) {
        // The pipeline already exists here and would leak without this release.
        r.release(device);
        return std::unexpected(buffers.error().context("laser"));
    }
    r.vertex_buffer = buffers->vertices;
    r.index_buffer = buffers->indices;
    r.vertices.reserve(MAX_BEAMS * 4);
    return r;
}

Result<void> LaserRenderer::update(const Queue& queue, const Camera& camera, float aspect, float time_s,
                                   BeamInput in) {
    const LaserUnif block{camera.view_proj(aspect), {time_s, 0.0f, 0.0f, 0.0f}};
    VESK_TRY(queue.write_buffer(pipeline.uniform(), 0, std::as_bytes(std::span(&block, 1))));
    in.eye = camera.eye();
    in.camera_distance = camera.distance;
    build_beams(vertices, in);
    // Four vertices become six indices: 10 beams give 40 vertices and 60 indices.
    count = static_cast<uint32_t>(vertices.size() / 4 * 6);
    // With no beams the count is already 0, so the old vertices can stay in the buffer.
    if (vertices.empty()) return {};
    return queue.write_buffer_of(vertex_buffer, 0, std::span<const LaserVertex>(vertices));
}

void LaserRenderer::draw(RenderPass& pass) const {
    effects::draw_quads(pass, pipeline, vertex_buffer, index_buffer, count);
}

void LaserRenderer::release(const Device& device) {
    device.release(index_buffer);
    device.release(vertex_buffer);
    pipeline.release(device);
    index_buffer = {};
    vertex_buffer = {};
    count = 0;
}

}  // namespace vesk::lasers

/*
 * Puts the triangles that the scene builds on the CPU onto the screen. Each frame `update` derives
 * one view from the camera, writes its matrix to the uniform, lets the scene rebuild its vertices
 * from that same view and passes them to `upload`. `upload` makes room in the vertex buffer and
 * sets `count`, which is all `draw` reads to decide how much to draw. `create` has to succeed
 * before the others are called.
 */
#include "markers/marker_renderer.h"

#include <glm/mat4x4.hpp>

namespace vesk::markers {
namespace {

using namespace gpu;

// Positions arrive relative to the camera, so `view_proj` must not subtract the eye again. The
// colour goes out unmultiplied, as the pipeline's alpha blending expects.
constexpr const char* MARKER_RENDERER_SHADER = R"(// Order markers: flat ground markers, transformed and coloured, no lighting.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 v_color;
void vs_main() {
    gl_Position = U.view_proj * vec4(pos, 1.0);
    v_color = color;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec4 v_color;
layout(location = 0) out vec4 out_color;
void fs_main() {
    out_color = v_color;
}
#endif
)";

// `capacity` counts vertices, not bytes: 65536 of them take 65536 · 28 = 1835008 bytes. CopyDst is
// needed because `upload` fills the buffer through the queue.
Result<Buffer> vertex_buffer_of(const Device& device, uint64_t capacity) {
    return device.create_buffer({.label = "markers-v",
                                 .size = capacity * sizeof(MarkerVertex),
                                 .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
}

}  // namespace

Result<MarkerRenderer> MarkerRenderer::create(const Device& device, const effects::EffectTarget& target) {
    MarkerRenderer r;
    auto pipeline = effects::EffectPipeline::create(
        device, {.prefix = "markers",
                 .shader = MARKER_RENDERER_SHADER,
                 .uniform_size = sizeof(glm::mat4),
                 .group = {.visibility = ShaderStage::Vertex},
                 .buffers = {{.array_stride = sizeof(MarkerVertex),
                              .step_mode = VertexStepMode::Vertex,
                              .attributes = {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}}}},
                 .blend = BlendState::alpha_blending(),
                 .target = target});
    VESK_TRY(pipeline);
    r.pipeline = *pipeline;
    auto fail = [&](const Error& e) {
        r.release(device);
        return std::unexpected(e.context("markers"));
    };
    auto v = vertex_buffer_of(device, r.capacity);
    if (!v) return fail(v.error());
    r.vertex_buffer = *v;
    return r;
}

Result<void> MarkerRenderer::update(const Device& device, const Queue& queue, const Camera& camera, float aspect,
                                    float width, float height, const Terrain& terrain,
                                    std::span<const Building> buildings) {
    const MarkerView view = MarkerView::of(camera, aspect, width, height);
    VESK_TRY(queue.write_buffer(pipeline.uniform(), 0, std::as_bytes(std::span(&view.view_proj, 1))));
    scene.build(view, terrain, buildings);
    return upload(device, queue);
}

Result<void> MarkerRenderer::upload(const Device& device, const Queue& queue) {
    const uint64_t total = scene.vertices.size();
    const uint64_t wanted = grown_capacity(capacity, total);
    // The new buffer exists before the old one goes, so a failed allocation leaves buffer and
    // capacity as they were, and a zero `count` skips the drawing. Old contents are not copied,
    // since the whole frame is written below.
    if (wanted != capacity) {
        auto grown = vertex_buffer_of(device, wanted);
        if (!grown) {
            count = 0;
            return std::unexpected(grown.error().context("markers"));
        }
        device.release(vertex_buffer);
        vertex_buffer = *grown;
        capacity = wanted;
    }
    count = static_cast<uint32_t>(total);
    if (total == 0) return {};
    return queue.write_buffer_of(vertex_buffer, 0, std::span<const MarkerVertex>(scene.vertices));
}

void MarkerRenderer::draw(RenderPass& pass) const {
    if (count == 0) return;
    pass.set_pipeline(pipeline.pipeline);
    pass.set_bind_group(0, pipeline.bind_group());
    pass.set_vertex_buffer(0, vertex_buffer);
    pass.draw(count, 1);
}

// With `count` at zero a later `draw` returns before it binds the released handles.
void MarkerRenderer::release(const Device& device) {
    device.release(vertex_buffer);
    pipeline.release(device);
    vertex_buffer = {};
    count = 0;
}

}  // namespace vesk::markers

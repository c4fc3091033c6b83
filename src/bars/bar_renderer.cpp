/*
 * Draws production bars as instanced billboards. Once per frame update() writes the uniform block,
 * rebuilds the instance list on the CPU and uploads it; draw() then issues one call for the number
 * of bars uploaded. That count links the two steps: zero means nothing to draw. The pipeline and a
 * vertex buffer of fixed size are made once in create() and stay until release().
 */
#include "bars/bar_renderer.h"

#include <glm/mat4x4.hpp>

#include "camera/screen_axes.h"

namespace vesk::bars {
namespace {

using namespace gpu;

// The six corners come from gl_VertexID, so the vertex buffer holds instance data alone. A bar is
// 0.16 times as high as it is wide: 10 m gives 1.6 m. The scheme arrives as a float and is matched
// to the nearest index, 3.0 passing the 2.5 step but not 3.5, with results held to 0..7 to fit the
// colour tables. The fill edge ripples by 0.012 of the width. Colour is written already multiplied
// by alpha, so the target's blending has to expect that.
constexpr const char* SHADER = R"(// Production bars: billboard strips with a backing, a pulsing frame and a liquid fill.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 right;
    vec4 up;
    vec4 params;
} U;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 misc;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_misc;
void vs_main() {
    const vec2 corners[6] = vec2[6](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5),
                                    vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5));
    vec2 c = corners[gl_VertexID];
    float w = misc.z;
    float h = 0.16 * w;
    vec3 world = pos + U.right.xyz * (c.x * w) + U.up.xyz * (c.y * h);
    gl_Position = U.view_proj * vec4(world, 1.0);
    v_uv = c + vec2(0.5);
    v_misc = misc;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_misc;
layout(location = 0) out vec4 out_color;

const vec3 NEON[8] = vec3[8](vec3(1.0, 0.55, 0.15), vec3(0.25, 0.85, 1.0), vec3(0.92, 0.52, 0.28),
                             vec3(0.45, 0.95, 0.90), vec3(0.90, 0.80, 0.45), vec3(0.60, 0.85, 1.0),
                             vec3(1.0, 0.62, 0.34), vec3(0.45, 0.95, 0.55));
const vec3 DEEP[8] = vec3[8](vec3(0.45, 0.18, 0.03), vec3(0.05, 0.30, 0.45), vec3(0.38, 0.16, 0.07),
                             vec3(0.06, 0.32, 0.34), vec3(0.34, 0.28, 0.10), vec3(0.10, 0.28, 0.46),
                             vec3(0.40, 0.16, 0.06), vec3(0.08, 0.34, 0.14));

int scheme_of(float s) {
    int k = 0;
    for (int i = 0; i < 7; ++i)
        if (s > float(i) + 0.5) k = i + 1;
    return k;
}

void fs_main() {
    float fill = v_misc.x;
    float alpha = v_misc.y;
    int scheme = scheme_of(v_misc.w);
    float t = U.params.x;
    vec3 neon = NEON[scheme];
    vec3 deep = DEEP[scheme];
    vec2 uv = v_uv;
    float ex = min(uv.x, 1.0 - uv.x);
    float ey = min(uv.y, 1.0 - uv.y);
    float inside = (ex > 0.016 && ey > 0.10) ? 1.0 : 0.0;
    float frame_glow = 1.0 - inside;
    vec3 col = vec3(0.02, 0.03, 0.05);
    float a = 0.82;
    float wave = 0.012 * sin(18.0 * uv.y + 5.0 * t);
    float filled = uv.x <= fill + wave ? 1.0 : 0.0;
    vec3 grad = mix(deep, neon, 0.7 * uv.y + 0.15);
    float sweep = 0.6 * pow(max(0.0, sin(9.0 * uv.x - 2.6 * t)), 24.0);
    col = mix(col, grad + vec3(sweep), filled * inside);
    col += 0.9 * neon * (1.0 - smoothstep(0.0, 0.02, abs(uv.x - fill)));
    float pulse = 0.75 + 0.25 * sin(3.0 * t);
    col = mix(col, neon * pulse, frame_glow);
    a = max(a, 0.95 * frame_glow);
    out_color = vec4(col * a * alpha, a * alpha);
}
#endif
)";

}  // namespace

// Field order follows the shader's std140 block. The axes are widened to vec4 because std140
// aligns a vec3 to 16 bytes anyway; time travels in params.x.
BarUnif bar_block(const glm::mat4& view_proj, float time_s) {
    const ScreenAxes axes = screen_axes(view_proj);
    return {view_proj, glm::vec4(axes.right, 0.0f), glm::vec4(axes.up, 0.0f), {time_s, 0.0f, 0.0f, 0.0f}};
}

Result<BarRenderer> BarRenderer::create(const Device& device, const effects::EffectTarget& target) {
    BarRenderer r;
    // The attributes mirror BarInstance: position at byte 0, misc at byte 12, 28 bytes per
    // instance. Stepping per instance gives all six vertices of a bar the same values.
    auto pipeline = effects::EffectPipeline::create(
        device, {.prefix = "bars",
                 .shader = SHADER,
                 .uniform_size = sizeof(BarUnif),
                 .buffers = {{.array_stride = sizeof(BarInstance),
                              .step_mode = VertexStepMode::Instance,
                              .attributes = {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}}}},
                 .target = target});
    VESK_TRY(pipeline);
    r.pipeline = *pipeline;
    // From here on r holds a pipeline, so a failure must release it before returning.
    auto fail = [&](const Error& e) {
        r.release(device);
        return std::unexpected(e.context("bars"));
    };
    // Room for the full 256 bars, 7168 bytes, so update() never has to grow it.
    auto v = device.create_buffer({.label = "bars-v",
                                   .size = MAX_BARS * sizeof(BarInstance),
                                   .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    if (!v) return fail(v.error());
    r.vertex_buffer = *v;
    // build_bars stops at MAX_BARS, so frames reuse this storage without allocating.
    r.instances.reserve(MAX_BARS);
    return r;
}

Result<void> BarRenderer::update(const Queue& queue, const Camera& camera, float aspect, const WorldSnapshot& snap,
                                 float time_s) {
    // Cleared first, so an early return or a failed uniform write leaves nothing to draw instead
    // of last frame's bars.
    count = 0;
    // Tested before any GPU write, so a frame without bars costs no upload. The terrain check also
    // guards the dereference below.
    if (hidden || snap.buildings.empty() || camera.distance > MAX_CAMERA_DISTANCE_M || !snap.terrain) return {};
    VESK_TRY(write_block(queue, bar_block(camera.view_proj(aspect), time_s)));
    build_bars(instances, snap.buildings, *snap.terrain, camera.eye(), camera.distance);
    return upload(queue);
}

Result<void> BarRenderer::upload(const Queue& queue) {
    // Held to the buffer's capacity, whatever the length of the list.
    count = static_cast<uint32_t>(std::min(instances.size(), MAX_BARS));
    if (count == 0) return {};
    return queue.write_buffer_of(vertex_buffer, 0, std::span<const BarInstance>(instances).first(count));
}

Result<void> BarRenderer::write_block(const Queue& queue, const BarUnif& block) const {
    return queue.write_buffer(pipeline.uniform(), 0, std::as_bytes(std::span(&block, 1)));
}

void BarRenderer::set_hidden(bool hide) {
    hidden = hide;
    // Showing the bars again therefore draws nothing until the next update() fills the count.
    if (hide) count = 0;
}

void BarRenderer::draw(RenderPass& pass) const {
    if (count == 0 || hidden) return;
    pass.set_pipeline(pipeline.pipeline);
    pass.set_bind_group(0, pipeline.bind_group());
    pass.set_vertex_buffer(0, vertex_buffer);
    // Six vertices make the two triangles of a bar, repeated for count instances.
    pass.draw(6, count);
}

void BarRenderer::release(const Device& device) {
    device.release(vertex_buffer);
    pipeline.release(device);
    // With the handle and count cleared, a later draw() returns at once and does not touch
    // released objects.
    vertex_buffer = {};
    count = 0;
}

}  // namespace vesk::bars

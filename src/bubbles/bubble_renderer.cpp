/*
 * The status windows become one instanced draw: `create` bakes the label atlas and builds the
 * pipeline and a fixed vertex buffer, `update` writes the uniform block, advances `scene` and
 * uploads its instances, and `draw` issues six vertices per window. The member `count` links these
 * steps: `upload` sets it to what the buffer should hold, and `draw` does nothing while it is
 * zero. The scene must have the atlas's text widths before its first step, because the shader
 * centres, scrolls and clips the text by the width stored in each instance.
 */
#include "bubbles/bubble_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/mat4x4.hpp>

#include <fmt/format.h>

#include "camera/screen_axes.h"
#include "core/env.h"
#include "geo/sphere.h"

namespace vesk::bubbles {
namespace {

using namespace gpu;

// AW and ROW must match ATLAS_WIDTH and ATLAS_ROW, while the atlas height arrives in params.y. The
// quad grows upwards from the anchor, with the arrow in its lowest 0.55 m and the box above. About
// 39.5 text pixels fit, (3.4 - 0.44) / 0.075. Narrower text is centred; a 59-pixel text overflows
// by about 19.5, so it waits one second, scrolls for about 1.6 s at 12 pixels per second, waits
// another second and restarts. misc.z shifts that cycle per window. The output colour is
// premultiplied by alpha.
constexpr const char* BUBBLE_RENDERER_SHADER = R"(// Status windows: billboard boxes with a neon frame, a pointer arrow and the status text.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 right;
    vec4 up;
    vec4 params;
} u;
layout(binding = 1) uniform sampler2D atlas;

const float W = 3.4;
const float H = 1.8;
const float ARROW = 0.55;
const float AW = 256.0;
const float ROW = 8.0;
const float PXM = 0.075;
const float PAD = 0.22;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 misc;
layout(location = 2) in float fac;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_misc;
layout(location = 2) out float v_fac;
void vs_main() {
    const float xs[6] = float[6](-0.5, 0.5, -0.5, -0.5, 0.5, 0.5);
    const float ys[6] = float[6](0.0, 0.0, 1.0, 1.0, 0.0, 1.0);
    float x = xs[gl_VertexID];
    float y = ys[gl_VertexID];
    vec3 world = pos + u.right.xyz * (x * W) + u.up.xyz * (y * H);
    gl_Position = u.view_proj * vec4(world, 1.0);
    v_uv = vec2(x + 0.5, y);
    v_misc = misc;
    v_fac = fac;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_misc;
layout(location = 2) in float v_fac;
layout(location = 0) out vec4 out_color;

float sd_box(vec2 p, vec2 b, float r) {
    vec2 d = abs(p) - b + vec2(r, r);
    return length(max(d, vec2(0.0))) + min(max(d.x, d.y), 0.0) - r;
}

void fs_main() {
    float xm = v_uv.x * W;
    float ym = v_uv.y * H;
    float aa = 0.03;
    float win = sd_box(vec2(xm - W / 2.0, ym - (ARROW + (H - ARROW) / 2.0)), vec2(W / 2.0, (H - ARROW) / 2.0), 0.16);
    float m_win = 1.0 - smoothstep(-aa, aa, win);
    float aw = 0.34 * clamp(ym / ARROW, 0.0, 1.0);
    float m_arr = (ym < ARROW + 0.02 ? 1.0 : 0.0) * (1.0 - smoothstep(-aa, aa, abs(xm - W / 2.0) - aw));
    float m_body = max(m_win, m_arr);
    float m_frame = (1.0 - smoothstep(0.0, 0.05, abs(win + 0.035))) * m_win;

    float vis_px = (W - 2.0 * PAD) / PXM;
    float over = max(v_misc.w - vis_px, 0.0);
    float cycle = 2.0 + over / 12.0;
    float t = fract((u.params.x + v_misc.z * 13.7) / cycle) * cycle;
    float off = clamp((t - 1.0) * 12.0, 0.0, over);
    float start = over == 0.0 ? (vis_px - v_misc.w) / 2.0 : 0.0;
    float tx = (xm - PAD) / PXM + off - start;
    float tyf = (ARROW + (H - ARROW) / 2.0 + 3.5 * PXM - ym) / PXM;
    float glyph = 0.0;
    if (tx >= 0.0 && tx <= v_misc.w && tyf >= 0.0 && tyf <= 7.0 && xm >= PAD / 2.0 && xm <= W - PAD / 2.0)
        glyph = textureLod(atlas, vec2((tx + 0.5) / AW, (v_misc.x * ROW + tyf + 0.5) / u.params.y), 0.0).r;

    vec3 frame_colour = mix(vec3(0.25, 0.95, 1.0), vec3(1.0, 0.35, 0.30), v_fac);
    vec3 col = vec3(0.02, 0.05, 0.08) * m_body;
    float a = 0.80 * m_body;
    col = mix(col, frame_colour, 0.9 * m_frame);
    a = max(a, 0.9 * m_frame);
    col = mix(col, 0.55 * frame_colour, 0.35 * m_arr);
    col = mix(col, vec3(0.85, 0.98, 1.0), glyph * m_win);
    a = max(a, glyph * m_win);
    out_color = vec4(col * a * v_misc.y, a * v_misc.y);
}
#endif
)";

// The VESK_BUBDBG line: counts, the first window in NDC and the first busy unit.
void debug_line(const BubbleScene& scene, const BubbleInput& in, const glm::mat4& view_proj, uint32_t count) {
    // Any value other than exactly "1" leaves before the counting and formatting below are done.
    if (env::get("VESK_BUBDBG").value_or("") != "1") return;
    size_t busy = 0;
    // This counts the whole status list, whereas the search further down stops at the shorter of
    // positions and status, so the two can differ when the lengths do.
    for (uint8_t s : in.status) busy += s != 0;
    std::string ndc = "-";
    if (!scene.instances.empty()) {
        glm::vec3 p;
        // The instance position is already relative to the eye, the same space in which the shader
        // multiplies it by view_proj. The dash stays when there is no window or the projection
        // returns false.
        if (project_ndc(view_proj, scene.instances[0].pos, p))
            ndc = fmt::format("({:.3f},{:.3f},{:.3f}) a {:.2f}", p.x, p.y, p.z, scene.instances[0].misc.y);
    }
    std::string lonlat = "-";
    const size_t n = std::min(in.positions.size(), in.status.size());
    for (size_t i = 0; i < n; ++i) {
        if (in.status[i] == 0) continue;
        const DVec3& d = in.positions[i];
        lonlat = fmt::format("{:.5f},{:.5f} #{}", longitude_deg_of(d),
                             latitude_deg_of(d), in.status[i]);
        // One example is enough, so the search ends at the first unit with a non-zero status,
        // whether or not that unit got a window.
        break;
    }
    std::fputs(fmt::format("BUBDBG: статусов {}, окон {}, alt {:.0f}, юнитов {}, ndc {}, lonlat {}\n", busy, count,
                           in.camera_distance, n, ndc, lonlat)
                   .c_str(),
               stderr);
}

}  // namespace

BubbleUnif bubble_block(const glm::mat4& view_proj, float time_s) {
    const ScreenAxes axes = screen_axes(view_proj);
    // The axes get w = 0 because they are directions. The second parameter is the atlas height, 30
    // rows of 8 = 240, by which the shader divides a pixel row to get its texture coordinate.
    return {view_proj, glm::vec4(axes.right, 0.0f), glm::vec4(axes.up, 0.0f),
            {time_s, float(ATLAS_HEIGHT), 0.0f, 0.0f}};
}

Result<BubbleRenderer> BubbleRenderer::create(const Device& device, const Queue& queue,
                                              const effects::EffectTarget& target) {
    BubbleRenderer r;
    // Every early exit after this point has to go through `release`, since `r` holds bare handles.
    // It also runs over handles that have not been created yet and are still at their defaults.
    auto fail = [&](const Error& e) {
        r.release(device);
        return std::unexpected(e.context("bubble"));
    };
    const LabelAtlas labels = build_label_atlas();
    // Without this copy each window would carry a text width of zero, and the shader would clip
    // its text away.
    r.scene.text_widths = labels.text_widths;
    r.scene.hidden = hidden_from_env();
    // One byte per texel is enough for a glyph mask: 255 reads as 1.0 in the red channel. CopyDst
    // is needed for the write that follows.
    auto tex = device.create_texture({.label = "bubble-atlas",
                                      .size = {ATLAS_WIDTH, ATLAS_HEIGHT, 1},
                                      .format = TextureFormat::R8Unorm,
                                      .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
    if (!tex) return fail(tex.error());
    r.atlas = *tex;
    // Rows are packed without padding, so the row stride in bytes equals the width in texels.
    if (auto w = queue.write_texture({.texture = r.atlas}, std::as_bytes(std::span(labels.pixels)),
                                     {.bytes_per_row = ATLAS_WIDTH}, {ATLAS_WIDTH, ATLAS_HEIGHT, 1});
        !w)
        return fail(w.error());
    auto view = device.create_view(r.atlas);
    if (!view) return fail(view.error());
    r.atlas_view = *view;
    auto smp = device.create_sampler({.label = "bubble-smp",
                                      .mag_filter = FilterMode::Linear,
                                      .min_filter = FilterMode::Linear,
                                      .mipmap_filter = FilterMode::Nearest,
                                      .lod_min_clamp = 0.0f,
                                      .lod_max_clamp = 32.0f,
                                      .max_anisotropy = 1});
    if (!smp) return fail(smp.error());
    r.sampler = *smp;
    // The shader keeps binding 0 for its uniform block, so the atlas and its sampler take 1 and 2.
    // The attribute offsets 0, 12 and 28 follow the 32-byte BubbleInstance and must change with
    // it. Stepping per instance lets all six vertices share one record, and the corner comes from
    // the vertex index alone.
    auto pipeline = effects::EffectPipeline::create(
        device, {.prefix = "bubble",
                 .shader = BUBBLE_RENDERER_SHADER,
                 .uniform_size = sizeof(BubbleUnif),
                 .group = {.entries = {{.binding = 1,
                                        .visibility = ShaderStage::Fragment,
                                        .type = BindingType::Texture,
                                        .sample_type = TextureSampleType::Float,
                                        .view_dimension = TextureViewDimension::D2,
                                        .sampler = 2},
                                       {.binding = 2,
                                        .visibility = ShaderStage::Fragment,
                                        .type = BindingType::FilteringSampler}},
                           .bindings = {{1, r.atlas_view}, {2, r.sampler}}},
                 .buffers = {{.array_stride = sizeof(BubbleInstance),
                              .step_mode = VertexStepMode::Instance,
                              .attributes = {{VertexFormat::Float32x3, 0, 0},
                                             {VertexFormat::Float32x4, 12, 1},
                                             {VertexFormat::Float32, 28, 2}}}},
                 .target = target});
    if (!pipeline) {
        r.release(device);
        return std::unexpected(pipeline.error());  // already named "bubble"
    }
    r.pipeline = *pipeline;
    // The buffer never grows: 1,500 windows of 32 bytes are 48,000 bytes. The scene's step and
    // `upload` both stop at the same limit.
    auto v = device.create_buffer({.label = "bubble-v",
                                   .size = MAX_WINDOWS * sizeof(BubbleInstance),
                                   .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    if (!v) return fail(v.error());
    r.vertex_buffer = *v;
    r.scene.instances.reserve(MAX_WINDOWS);
    return r;
}

Result<void> BubbleRenderer::update(const Queue& queue, const Camera& camera, float aspect, float time_s,
                                    BubbleInput in) {
    // Cleared first so that an early return or a failed block write leaves nothing to draw, rather
    // than last frame's windows with stale data.
    count = 0;
    // The scene is not stepped here, so its unit timers stand still while hidden and go on from
    // the same values afterwards.
    if (scene.hidden || in.status.empty()) {
        scene.instances.clear();
        return {};
    }
    const BubbleUnif block = bubble_block(camera.view_proj(aspect), time_s);
    VESK_TRY(write_block(queue, block));
    // The input is taken by value, so whatever the caller put in these two fields is replaced.
    // Both must be set before the step, which places windows relative to the eye and tests the
    // camera distance.
    in.eye = camera.eye();
    in.camera_distance = camera.distance;
    scene.step(in);
    count = static_cast<uint32_t>(scene.instances.size());
    debug_line(scene, in, block.view_proj, count);
    return upload(queue);
}

void BubbleRenderer::set_hidden(bool hidden) {
    scene.hidden = hidden;
    // Only hiding touches the count. On showing again it stays zero until an update or upload
    // fills it, so old instances do not flash up.
    if (hidden) count = 0;
}

Result<void> BubbleRenderer::upload(const Queue& queue) {
    // The instance list is public and may be filled without the scene's step, so the cap is
    // applied again here to keep the write inside the buffer.
    count = static_cast<uint32_t>(std::min(scene.instances.size(), MAX_WINDOWS));
    if (count == 0) return {};
    return queue.write_buffer_of(vertex_buffer, 0, std::span<const BubbleInstance>(scene.instances).first(count));
}

Result<void> BubbleRenderer::write_block(const Queue& queue, const BubbleUnif& block) const {
    return queue.write_buffer(pipeline.uniform(), 0, std::as_bytes(std::span(&block, 1)));
}

void BubbleRenderer::draw(RenderPass& pass) const {
    // Nothing is bound for an empty set, so the pass keeps its state.
    if (count == 0) return;
    pass.set_pipeline(pipeline.pipeline);
    pass.set_bind_group(0, pipeline.bind_group());
    pass.set_vertex_buffer(0, vertex_buffer);
    // Six vertices make the two triangles of one billboard; the instance index selects the window.
    pass.draw(6, count);
}

void BubbleRenderer::release(const Device& device) {
    // The view goes before the texture it was made from. Handles are reset afterwards so that a
    // repeated release does not pass the old ones again, and the zero count keeps a later `draw`
    // from using them.
    device.release(vertex_buffer);
    device.release(sampler);
    device.release(atlas_view);
    device.release(atlas);
    pipeline.release(device);
    vertex_buffer = {};
    sampler = {};
    atlas_view = {};
    atlas = {};
    count = 0;
}

}  // namespace vesk::bubbles

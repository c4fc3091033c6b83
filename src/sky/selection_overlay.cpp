/*
 * Draws the drag rectangle from six vertices made in the shader, so no vertex buffer is needed.
 * set_drag and clear_drag set the state, update copies the rectangle into the uniform block, and
 * draw records the commands if the rectangle is visible. A new drag therefore has to be set before
 * that frame's update, or the previous rectangle is drawn. create has to succeed before any of
 * this, and release returns the object to its empty state.
 */
#include "sky/selection_overlay.h"

#include <algorithm>

#include "gpu/uniform_group.h"

namespace vesk::sky {
namespace {

using namespace gpu;

// The distance to the nearest edge is measured in NDC, where one pixel spans 2 / width, hence the
// division by 2 * inv_size. At width 800 a pixel is 0.0025, so 0.005 from the edge is 2 pixels and
// border, while 0.01 is 4 pixels and fill. The two colours repeat OVERLAY_BORDER and OVERLAY_FILL,
// so a change has to be made in both places.
constexpr const char* SELECTION_OVERLAY_SHADER = R"(// Selection rectangle: translucent fill with a border about 2.5 pixels wide.
layout(std140, binding = 0) uniform Ov {
    vec4 rect;
    vec4 inv_size;
} O;

#ifdef VESK_VERTEX
layout(location = 0) out vec2 ndc;
void vs_main() {
    vec2 corners[6] = vec2[6](O.rect.xy, O.rect.zy, O.rect.zw, O.rect.xy, O.rect.zw, O.rect.xw);
    ndc = corners[gl_VertexID];
    gl_Position = vec4(ndc, 0.0, 1.0);
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec2 ndc;
layout(location = 0) out vec4 out_colour;
void fs_main() {
    float dx = min(ndc.x - O.rect.x, O.rect.z - ndc.x);
    float dy = min(ndc.y - O.rect.y, O.rect.w - ndc.y);
    float edge_px = min(dx / (2.0 * O.inv_size.x), dy / (2.0 * O.inv_size.y));
    out_colour = edge_px < 2.5 ? vec4(0.05, 0.35, 0.12, 0.95) : vec4(0.20, 1.0, 0.45, 0.18);
}
#endif
)";

}  // namespace

glm::vec4 drag_rect(const glm::vec2& a, const glm::vec2& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Result<SelectionOverlay> SelectionOverlay::create(const Device& device, const SkyTarget& target) {
    SelectionOverlay o;
    auto u = create_uniform_group(device, sizeof(OverlayBlock), {"overlay-u", "overlay-bl", "overlay-bg"});
    VESK_TRY(u);
    o.uniform = u->buffer;
    o.layout = u->layout;
    o.bind_group = u->bind_group;
    auto pl = device.create_pipeline_layout({.label = "overlay-pl", .bind_group_layouts = {o.layout}});
    VESK_TRY(pl);
    o.pipeline_layout = *pl;
    auto sh = device.create_shader_module({.label = "overlay-shader", .code = SELECTION_OVERLAY_SHADER});
    VESK_TRY(sh);
    o.shader = *sh;
    BlendState blend{.color = {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
                     .alpha = {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
    // The rectangle has to cover the world whatever depth is stored, so the test lets it through
    // and nothing is written; the sample count and colour format come from the target it is drawn
    // into.
    auto pipe = device.create_render_pipeline(
        {.label = "overlay-pipeline",
         .layout = o.pipeline_layout,
         .vertex = {.module = o.shader},
         .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                            .depth_write_enabled = false,
                                            .depth_compare = CompareFunction::Always},
         .multisample = {.count = target.sample_count},
         .fragment = FragmentState{.module = o.shader, .targets = {{.format = target.color_format, .blend = blend}}}});
    VESK_TRY(pipe);
    o.pipeline = *pipe;
    return o;
}

void SelectionOverlay::set_drag(const glm::vec2& a, const glm::vec2& b) {
    rect = drag_rect(a, b);
    visible = true;
}

void SelectionOverlay::clear_drag() { visible = false; }

Result<void> SelectionOverlay::update(const Queue& queue, uint32_t width, uint32_t height) {
    written = {rect, {1.0f / float(width), 1.0f / float(height), 0.0f, 0.0f}};
    return queue.write_buffer(uniform, 0, std::as_bytes(std::span(&written, 1)));
}

void SelectionOverlay::draw(RenderPass& pass) const {
    if (!visible) return;
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bind_group);
    pass.draw(6, 1);
}

// The pipeline goes first and the objects it was built from follow; the reset then leaves default
// handles and visible false.
void SelectionOverlay::release(const Device& device) {
    device.release(pipeline);
    device.release(shader);
    device.release(pipeline_layout);
    device.release(bind_group);
    device.release(layout);
    device.release(uniform);
    *this = SelectionOverlay{};
}

}  // namespace vesk::sky

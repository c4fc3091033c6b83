/*
 * Collects pixel rectangles and controls on the CPU and turns them into one instanced GPU draw.
 * Rectangles are converted to NDC as they are appended, so the size has to be set before anything
 * is drawn. A frame goes begin, appends, upload, draw; draw uses the count stored by upload, not
 * the current list. Hit tests convert the other way, from NDC to pixels, and read the controls
 * registered since the last begin. The click flash lives outside those lists and so survives
 * begin.
 */
#include "menu/ui_canvas.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/log.h"
#include "gpu/context.h"
#include "menu/rect_shader.h"

namespace vesk {

namespace {

// A minimum of 1 keeps the divisions in to_instance from dividing by zero.
float dimension(uint32_t v) { return static_cast<float>(std::max<uint32_t>(v, 1)); }

// Edges belong to the rectangle, so a point on a shared edge lies in both neighbours and the
// caller's search order decides.
bool inside(const UiRect& r, float x, float y) {
    // NaN compares false, so a NaN point lies outside every rectangle.
    return r.x0 <= x && x <= r.x1 && r.y0 <= y && y <= r.y1;
}

}  // namespace

UiCanvas UiCanvas::cpu_only() {
    UiCanvas c;
    // Reserves room up front to avoid regrowing the list; it does not cap it, upload does.
    c.rects.reserve(UI_RECT_LIMIT);
    return c;
}

// The caller owns the returned pipeline. The shader module and layout are only needed to build it
// and are released on each path once created.
Result<gpu::RenderPipeline> create_rect_pipeline(const gpu::Device& device, const std::string& prefix,
                                                gpu::TextureFormat format, uint32_t sample_count) {
    auto shader = device.create_shader_module({.label = prefix + "-shader", .code = RECT_SHADER});
    if (!shader) return std::unexpected(shader.error());
    auto layout = device.create_pipeline_layout({.label = prefix + "-pl"});
    if (!layout) {
        device.release(*shader);
        return std::unexpected(layout.error());
    }
    // Stride and the offsets 0 and 16 mirror RectInstance, so a change to that struct must be made
    // here too. Depth comparison always passes and nothing is written, which leaves append order
    // as the only layering.
    auto pipeline = device.create_render_pipeline({
        .label = prefix + "-pipeline",
        .layout = *layout,
        .vertex = {.module = *shader,
                   .entry_point = "vs_main",
                   .buffers = {{.array_stride = sizeof(RectInstance),
                                .step_mode = gpu::VertexStepMode::Instance,
                                .attributes = {{gpu::VertexFormat::Float32x4, 0, 0},
                                               {gpu::VertexFormat::Float32x4, 16, 1}}}}},
        .primitive = {.front_face = gpu::FrontFace::Ccw, .cull_mode = gpu::CullMode::None},
        .depth_stencil = gpu::DepthStencilState{.format = gpu::TextureFormat::Depth32Float,
                                                .depth_write_enabled = false,
                                                .depth_compare = gpu::CompareFunction::Always},
        .multisample = {.count = sample_count},
        .fragment = gpu::FragmentState{.module = *shader,
                                       .entry_point = "fs_main",
                                       .targets = {{.format = format, .blend = gpu::BlendState::alpha_blending()}}},
    });
    // Runs before the result is looked at, so a failed pipeline releases both as well.
    device.release(*shader);
    device.release(*layout);
    return pipeline;
}

Result<UiCanvas> UiCanvas::create(const gpu::Gpu& gpu) {
    return create(gpu.device, gpu.config.format, gpu.sample_count);
}

Result<UiCanvas> UiCanvas::create(const gpu::Device& device, gpu::TextureFormat format, uint32_t sample_count) {
    UiCanvas c = cpu_only();
    auto pipeline = create_rect_pipeline(device, "menu", format, sample_count);
    if (!pipeline) return std::unexpected(pipeline.error().context("interface canvas"));
    auto buffer = device.create_buffer(
        {.label = "menu-inst", .size = UI_INSTANCE_BYTES, .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    if (!buffer) {
        // The canvas has not taken the pipeline yet, so it has to be released here.
        device.release(*pipeline);
        return std::unexpected(buffer.error().context("interface canvas"));
    }
    c.pipeline = *pipeline;
    c.instances = *buffer;
    return c;
}

// Clears both handles but leaves drawn as it was, so draw must not follow.
void UiCanvas::release(const gpu::Device& device) {
    device.release(pipeline);
    device.release(instances);
    pipeline = {};
    instances = {};
}

void UiCanvas::begin(uint32_t w, uint32_t h) {
    set_size(w, h);
    rects.clear();
    buttons.clear();
    texts.clear();
    text_frames.clear();
}

void UiCanvas::set_size(uint32_t w, uint32_t h) {
    width = dimension(w);
    height = dimension(h);
}

// The y axis flips, so y1 gives the bottom and y0 the top. On a 200 by 100 canvas the rectangle
// (50, 0) to (100, 25) becomes -0.5, 0.5, 0, 1. A later set_size does not convert earlier
// instances again.
RectInstance UiCanvas::to_instance(float x0, float y0, float x1, float y1, const Rgba& color) const {
    return RectInstance{{2.0f * x0 / width - 1.0f, 1.0f - 2.0f * y1 / height, 2.0f * x1 / width - 1.0f,
                         1.0f - 2.0f * y0 / height},
                        color};
}

void UiCanvas::rect(float x0, float y0, float x1, float y1, const Rgba& color) {
    rects.push_back(to_instance(x0, y0, x1, y1, color));
}

void UiCanvas::text_frame(float x0, float y0, float x1, float y1, float border) {
    text_frame({x0, y0, x1, y1, {}}, {x0 + border, y0 + border, x1 - border, y1 - border, {}});
}

void UiCanvas::text_frame(const UiRect& outer, const UiRect& inside) {
    if (record_texts) text_frames.push_back({outer, inside});
}

TextBoxRect UiCanvas::text_home(const TextExtent& t) const {
    const float cx = (t.x0 + t.x1) / 2.0f;
    const float cy = (t.y0 + t.y1) / 2.0f;
    const UiRect whole{0.0f, 0.0f, width, height, {}};
    TextBoxRect best{whole, whole};
    // Starting from the canvas area means a control must be strictly smaller than the canvas to be
    // chosen.
    float best_area = width * height;
    const auto consider = [&](const UiRect& outer, const UiRect& room, bool on_tie) {
        const float area = (outer.x1 - outer.x0) * (outer.y1 - outer.y0);
        if (inside(outer, cx, cy) && (area < best_area || (on_tie && area == best_area))) {
            best = {outer, room};
            best_area = area;
        }
    };
    if (t.loose) return best;
    for (const UiRect& r : buttons) consider(r, r, false);
    // Frames come after the controls and win ties: a frame exactly as large as its button replaces
    // it, which narrows the room to the frame's inside. Among equal frames the last one registered
    // wins.
    for (const TextBoxRect& f : text_frames) consider(f.outer, f.inside, true);
    return best;
}

void UiCanvas::add_button(float x0, float y0, float x1, float y1, UiButton id) {
    buttons.push_back(UiRect{x0, y0, x1, y1, id});
}

float UiCanvas::highlight_alpha(UiButton id) const {
    if (!pressed || !(*pressed == id)) return 0.0f;
    // Fades linearly: with 0.07 s of the 0.14 s left, alpha is 0.2.
    return 0.4f * std::clamp(flash / UI_FLASH_SECONDS, 0.0f, 1.0f);
}

void UiCanvas::highlight(float x0, float y0, float x1, float y1, UiButton id, std::array<float, 3> rgb) {
    const float a = highlight_alpha(id);
    if (a > 0.0f) rect(x0, y0, x1, y1, {rgb[0], rgb[1], rgb[2], a});
}

// A new click replaces the previous button and restarts the full flash.
void UiCanvas::click(UiButton id) {
    pressed = id;
    flash = UI_FLASH_SECONDS;
}

void UiCanvas::tick(float dt) {
    if (!pressed) return;
    flash -= dt;
    if (flash <= 0.0f) pressed.reset();
}

// Inverts the mapping of to_instance. Where controls overlap, the one registered first answers,
// even if another was painted over it.
std::optional<UiButton> UiCanvas::hit_button(float x_ndc, float y_ndc) const {
    const float x = (x_ndc * 0.5f + 0.5f) * width;
    const float y = (0.5f - y_ndc * 0.5f) * height;
    for (const UiRect& r : buttons)
        if (inside(r, x, y)) return r.id;
    return std::nullopt;
}

uint8_t UiCanvas::hit_test(float x_ndc, float y_ndc) const {
    const std::optional<UiButton> b = hit_button(x_ndc, y_ndc);
    return b ? b->number() : UI_BUTTON_NONE;
}

// Only y matters and the result is clamped, so a drag that leaves the control still gives a value.
// For a control from y = 100 to 300, a pointer at 150 gives 0.75. The divisor's minimum of 1
// covers a control of no height.
std::optional<float> UiCanvas::slider_fraction(UiButton id, float y_ndc) const {
    for (const UiRect& r : buttons) {
        if (!(r.id == id)) continue;
        const float y = (0.5f - y_ndc * 0.5f) * height;
        return std::clamp((r.y1 - y) / std::max(r.y1 - r.y0, 1.0f), 0.0f, 1.0f);
    }
    return std::nullopt;
}

void UiCanvas::upload(const gpu::Queue& queue) {
    // The excess is cut from the end of the list, which is what was painted last. limit must not
    // exceed UI_RECT_LIMIT, the size the buffer was created with.
    const size_t n = std::min<size_t>(rects.size(), static_cast<size_t>(limit));
    // Set before the early return so that an empty list makes draw do nothing instead of repeating
    // the last frame.
    drawn = static_cast<uint32_t>(n);
    if (n == 0) return;
    auto written = queue.write_buffer_of(instances, 0, std::span<const RectInstance>(rects.data(), n));
    if (!written) log::target("vesk::gpu").error("{}", written.error().to_string());
}

void UiCanvas::draw(gpu::RenderPass& pass) const {
    if (drawn == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, instances);
    // The buffer advances once per instance, so the shader has only the vertex index to tell the
    // six vertices of the two triangles apart.
    pass.draw(6, drawn);
}


}  // namespace vesk

/*
 * Draws the progress frame shown while the world starts, outside the regular frame loop.
 * draw_loading_screen fills the canvas with rectangles, uploads them to the GPU and then records,
 * submits and presents one render pass. That order matters, since the pass draws what was
 * uploaded. The GPU views and the depth texture live for a single call and are released by hand on
 * each way out.
 */
#include "menu/loading_screen.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "gpu/context.h"
#include "menu/font.h"

namespace vesk::menu {

namespace {

constexpr Rgba GROUND{0.04f, 0.03f, 0.06f, 1.0f};

// NaN counts as no progress, which keeps it away from lround, whose result for NaN is unspecified.
float loading_screen_fraction(float progress) { return std::min(1.0f, std::max(0.0f, std::isnan(progress) ? 0.0f : progress)); }

}  // namespace

// 0.125 gives 12.5 and shows 13. From about 0.995 on it already shows 100, before the bar is quite
// full.
uint32_t loading_percent(float progress) { return static_cast<uint32_t>(std::lround(100.0f * loading_screen_fraction(progress))); }

void layout_loading_screen(UiCanvas& c, uint32_t width, uint32_t height, float progress) {
    c.set_size(width, height);
    c.rects.clear();
    const float W = c.width;
    const float H = c.height;
    const float f = loading_screen_fraction(progress);
    const float bh = std::max(0.025f * H, 8.0f);
    const float b = std::max(0.004f * H, 2.0f);
    const float y = 0.5f * H;
    c.rect(0.0f, 0.0f, W, H, GROUND);
    // Three layers back to front: a border wider by b on each side, the dark track, then the fill.
    // The track is 0.6 of the width, so at a progress of 0.5 the fill ends in the middle of the
    // window.
    c.rect(0.2f * W - b, y - b, 0.8f * W + b, y + bh + b, {0.35f, 0.3f, 0.4f, 1.0f});
    c.rect(0.2f * W, y, 0.8f * W, y + bh, {0.1f, 0.09f, 0.12f, 1.0f});
    c.rect(0.2f * W, y, 0.2f * W + 0.6f * W * f, y + bh, {0.95f, 0.5f, 0.2f, 1.0f});
    // Whole pixels keep the digits even: a height of 1080 gives 5.4 and so 5, with 3 as the
    // smallest.
    const float P = std::max(std::round(H / 200.0f), 3.0f);
    const uint32_t v = loading_percent(progress);
    // Each digit is counted as 4P wide, so 2P per digit is half the number's width and centres it.
    const float n = v < 10 ? 1.0f : v <= 99 ? 2.0f : 3.0f;
    draw_all_digits(c, v, 0.5f * W - 2.0f * n * P, y - 9.0f * P, P, {1.0f, 1.0f, 1.0f, 1.0f});
}

bool present_loading_frame(const UiCanvas& c, const gpu::Device& device, const gpu::Queue& queue,
                           const gpu::Surface& surface, uint32_t width, uint32_t height, uint32_t sample_count) {
    auto image = surface.current_texture();
    if (!image) return false;  // no image this time: the world start goes on without this frame
    auto view = device.create_view(image->texture);
    if (!view) return false;
    const auto gpu_error = [](const Error& e) { log::target("vesk::gpu").error("loading: {}", e.to_string()); };
    // Made anew for each frame. Texture sides may not be zero, hence the max with 1.
    auto depth = device.create_texture({.label = "loading-depth",
                                        .size = {std::max(width, 1u), std::max(height, 1u), 1},
                                        .mip_level_count = 1,
                                        .sample_count = sample_count,
                                        .dimension = gpu::TextureDimension::D2,
                                        .format = gpu::TextureFormat::Depth32Float,
                                        .usage = gpu::TextureUsage::RenderAttachment});
    if (!depth) {
        gpu_error(depth.error());
        // The surface view already exists here and has to be released before leaving early.
        device.release(*view);
        return false;
    }
    auto depth_view = device.create_view(*depth);
    if (depth_view) {
        auto encoder = device.create_command_encoder("loading");
        {
            // The inner braces destroy the pass before encoder.finish() is called; an encoder
            // cannot be finished while a pass is still open.
            gpu::RenderPassDesc desc;
            desc.label = "loading-pass";
            desc.color_attachments.push_back({*view, gpu::TextureView{}, gpu::LoadOp::Clear, gpu::StoreOp::Store,
                                              gpu::Color{GROUND[0], GROUND[1], GROUND[2], GROUND[3]}});
            desc.depth_stencil_attachment = gpu::RenderPassDepthAttachment{.view = *depth_view};
            auto pass = encoder.begin_render_pass(desc);
            c.draw(pass);
        }
        // A failure to finish or submit is logged, and the function still goes on to present and
        // release.
        if (auto commands = encoder.finish(); !commands) gpu_error(commands.error());
        else if (auto submitted = queue.submit(*commands); !submitted) gpu_error(submitted.error());
        surface.present();
        device.release(*depth_view);
    } else {
        gpu_error(depth_view.error());
    }
    device.release(*depth);
    device.release(*view);
    return true;
}

void draw_loading_screen(UiCanvas& c, const gpu::Gpu& gpu, float progress) {
    layout_loading_screen(c, gpu.config.width, gpu.config.height, progress);
    // Has to stand between layout and drawing. A frame that cannot be presented is simply dropped,
    // as the result is ignored.
    c.upload(gpu.queue);
    (void)present_loading_frame(c, gpu.device, gpu.queue, gpu.surface, std::max(gpu.config.width, 1u),
                                std::max(gpu.config.height, 1u), gpu.sample_count);
}

}  // namespace vesk::menu

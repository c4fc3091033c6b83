// Step 17 of a playing frame: one encoder with the shadow passes and either the single
// "main-pass" into the window image or, below render scale 0.999, the world at scene
// resolution, its blit to the window and the interface on top.

#include "app/app_state.h"
#include "app/render/effect_renderers.h"
#include "app/render/world_renderers.h"

namespace vesk {
namespace {

constexpr gpu::Color CLEAR_BLACK{0.0, 0.0, 0.0, 1.0};
constexpr float FULL_SCALE_FROM = 0.999f;

gpu::RenderPassDesc pass_desc(std::string label, gpu::TextureView color, gpu::TextureView resolve, gpu::LoadOp load,
                              std::optional<gpu::TextureView> depth, gpu::LoadOp depth_load = gpu::LoadOp::Clear) {
    gpu::RenderPassDesc desc;
    desc.label = std::move(label);
    desc.color_attachments.push_back({color, resolve, load, gpu::StoreOp::Store, CLEAR_BLACK});
    if (depth) desc.depth_stencil_attachment = gpu::RenderPassDepthAttachment{*depth, depth_load};
    return desc;
}

}  // namespace

// The world renderers, in their drawing order; the globe, rock, unit and structure
// renderers take the lamp bind group. Each records nothing while it has nothing to draw.
// The ground: globe, sky (only where the globe left the far plane); then the objects: rocks,
// deposits, tracks, blob shadows, obstacles (only once world start made them), site map,
// markers, units, structures, lasers, hoppers, dust, bars, bubbles.
static void draw_world(AppState& s, gpu::RenderPass& pass) { app::draw_world_renderers(s, pass); }

// The interface on top of the world: selection overlay, HUD digits, then the UI canvas
// (uploaded before the encoder was made).
static void draw_interface(AppState& s, gpu::RenderPass& pass) {
    app::draw_selection_overlay(s, pass);
    app::draw_hud_digits(s, pass);
    s.ui.draw(pass);
}

// The sun shadow map's passes, recorded before any pass that samples it.
void AppState::record_shadow_passes(gpu::CommandEncoder& encoder) { app::record_shadow_map(*this, encoder); }

void AppState::main_pass(gpu::CommandEncoder& encoder, gpu::TextureView target, gpu::TextureView resolve) {
    auto pass = encoder.begin_render_pass(
        pass_desc("main-pass", target, resolve, gpu::LoadOp::Clear, gpu.depth_target.view));
    draw_world(*this, pass);
    draw_interface(*this, pass);
    pass.end();
}

void AppState::ground_pass(gpu::CommandEncoder& encoder, gpu::TextureView target) {
    auto pass = encoder.begin_render_pass(
        pass_desc("ground-pass", target, gpu::TextureView{}, gpu::LoadOp::Clear, gpu.depth_target.view));
    app::draw_world_ground(*this, pass);
    pass.end();
}

void AppState::main_pass_on_ground(gpu::CommandEncoder& encoder, gpu::TextureView target, gpu::TextureView resolve) {
    auto pass = encoder.begin_render_pass(
        pass_desc("main-pass", target, resolve, gpu::LoadOp::Load, gpu.depth_target.view, gpu::LoadOp::Load));
    app::draw_world_objects(*this, pass);
    draw_interface(*this, pass);
    pass.end();
}

void AppState::record_frame_passes(gpu::CommandEncoder& encoder, gpu::TextureView surface) {
    record_shadow_passes(encoder);
    if (gpu.render_scale < FULL_SCALE_FROM) {
        {
            auto pass = encoder.begin_render_pass(pass_desc("world-pass", gpu.scene_color.view, gpu::TextureView{},
                                                            gpu::LoadOp::Clear, gpu.scene_depth.view));
            draw_world(*this, pass);
            pass.end();
        }
        {
            auto pass = encoder.begin_render_pass(
                pass_desc("blit-pass", surface, gpu::TextureView{}, gpu::LoadOp::Clear, std::nullopt));
            blit.draw(pass);
            pass.end();
        }
        auto pass = encoder.begin_render_pass(
            pass_desc("ui-pass", surface, gpu::TextureView{}, gpu::LoadOp::Load, gpu.depth_target.view));
        draw_interface(*this, pass);
        pass.end();
        return;
    }
    if (gpu.sample_count > 1) main_pass(encoder, gpu.msaa_target.view, surface);
    else main_pass(encoder, surface, gpu::TextureView{});
}

Result<gpu::TextureView> AppState::surface_view_for(gpu::Texture texture) {
    if (surface_view && texture == surface_texture) return surface_view;
    auto view = gpu.device.create_view(texture);
    if (!view) return std::unexpected(view.error());
    gpu.device.release(surface_view);
    surface_texture = texture;
    surface_view = *view;
    return surface_view;
}

}  // namespace vesk

/*
 * Builds, updates, draws and releases the renderers kept in AppState, which is the only link
 * between these functions. Creation runs once and fills optional members; each update pushes the
 * frame's camera, sun and terrain to the GPU queue, and the draw functions then record into a
 * pass. Update and draw functions test the members they use, so a renderer that was never built is
 * skipped. The globe's base colour can switch between the pack's image and the legacy one, and a
 * texture may be released only after the globe has stopped binding it.
 */
#include "app/render/world_renderers.h"

#include <limits>

#include "app/render/base_colour.h"
#include "app/render/effect_renderers.h"
#include "app/render/ground_renderers.h"
#include "app/render/object_frame.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/min_max.h"
#include "globe/globe_renderer.h"
#include "lights/night_lamps.h"
#include "shadow_map/shadow_map.h"
#include "sky/selection_overlay.h"
#include "unit_meshes/unit_meshes.h"

namespace vesk::app {
namespace {

// Update errors end here as a log line and are not returned, so a failed renderer update does not
// stop the rest of the frame.
void world_renderers_log_failure(const char* what, const Result<void>& r) {
    if (!r) log::target("vesk").error("{}: {}", what, r.error().to_string());
}

// Seconds since the state was built: the shaders' running time.
float world_renderers_shader_time(const AppState& s) { return seconds_between(s.started_at, std::chrono::steady_clock::now()); }

}  // namespace

// Stops at the first failure and returns it with the renderer's name as context. What was built
// before that stays in the state, where release_world_renderers finds it. The shadow map and the
// lamps come first because the globe's creation takes both.
Result<void> create_world_renderers(AppState& s) {
    const gpu::Device& device = s.gpu.device;
    auto shadows = shadow_map::ShadowMap::create(device);
    if (!shadows) return std::unexpected(shadows.error().context("shadow map"));
    s.shadows = std::move(*shadows);
    auto lamps = lights::NightLamps::create(device);
    if (!lamps) return std::unexpected(lamps.error().context("night lamps"));
    s.lamps = std::move(*lamps);
    const globe::GlobeTarget globe_target{s.gpu.config.format, s.gpu.sample_count};
    auto colour = load_base_colour(device, s.gpu.queue);
    if (!colour) return std::unexpected(colour.error().context("globe"));
    std::optional<globe::BaseColour> base;
    // The load has two layers: an error ends creation above, while a success holding no image
    // leaves base empty and hands that to the globe.
    if (*colour) {
        s.base_colour = **colour;
        base = globe::BaseColour{s.base_colour->texture, s.base_colour->view, s.base_colour->sampler};
    }
    auto globe = globe::GlobeRenderer::create(device, s.gpu.queue, *s.shadows, *s.lamps, base, globe_target);
    if (!globe) return std::unexpected(globe.error().context("globe"));
    s.globe = std::move(*globe);
    const sky::SkyTarget sky_target{s.gpu.config.format, s.gpu.sample_count};
    auto sky = sky::SkyRenderer::create(device, sky_target);
    if (!sky) return std::unexpected(sky.error().context("sky"));
    s.sky = std::move(*sky);
    auto overlay = sky::SelectionOverlay::create(device, sky_target);
    if (!overlay) return std::unexpected(overlay.error().context("selection overlay"));
    s.overlay = std::move(*overlay);
    s.unit_scale = unit_model_scale();
    return {};
}

void release_world_renderers(AppState& s) {
    const gpu::Device& device = s.gpu.device;
    // GPU resources are released while the members still hold their handles; the resets below then
    // empty them, so a second call finds nothing to release.
    if (s.overlay) s.overlay->release(device);
    if (s.sky) s.sky->release(device);
    if (s.globe) s.globe->release(device);
    if (s.base_colour) s.base_colour->release(device);
    if (s.lamps) s.lamps->release(device);
    if (s.shadows) s.shadows->release(device);
    s.overlay.reset();
    s.sky.reset();
    s.globe.reset();
    s.base_colour.reset();
    s.lamps.reset();
    s.shadows.reset();
}

// Packs each direction into xyz and its scalar into w: angular radii for the sun and moons, the
// atmosphere factor for the focus direction.
sky::SkyBodies sky_bodies_for_shader(const SkyBodies& b) {
    return {.sun = glm::vec4(b.sun, b.sun_radius),
            .phobos = glm::vec4(b.inner_moon, b.inner_moon_radius),
            .deimos = glm::vec4(b.outer_moon, b.outer_moon_radius),
            .focus_up = glm::vec4(b.vertical, b.atmosphere),
            .depression = b.horizon_dip};
}

// Reads the camera and s.sun as they stand, so both must be set for the frame before this call.
void globe_update(AppState& s) {
    if (!s.globe) return;
    world_renderers_log_failure("globe", s.globe->update(s.gpu.queue, s.camera, s.surface_aspect(), s.sun, s.terrain));
}

void forget_globe_cap(AppState& s) {
    if (s.globe) s.globe->caps = globe::CapKeeper{};
}

void sky_update(AppState& s, const SkyBodies& bodies) { sky_update_at(s, bodies, world_renderers_shader_time(s)); }

void sky_update_at(AppState& s, const SkyBodies& bodies, float time_s) {
    if (!s.sky) return;
    world_renderers_log_failure("sky", s.sky->update(s.gpu.queue, s.camera, s.surface_aspect(), time_s, sky_bodies_for_shader(bodies)));
}

void night_lamps_update(AppState& s) {
    // The lamps take the terrain by dereferencing it, so a state with no world loaded has to stop
    // here.
    if (!s.lamps || !s.terrain) return;
    world_renderers_log_failure("lamps", s.lamps->update(s.gpu.queue, s.camera, s.frame_buildings, *s.terrain, s.sun));
}

void overlay_update(AppState& s) {
    if (!s.overlay) return;
    // The frame being dragged (pointer or touch), stored normalised by step 10.
    if (s.selection_frame_shown) {
        const auto& f = s.selection_frame;
        s.overlay->set_drag({f[0], f[1]}, {f[2], f[3]});
    } else {
        // Without a drag the earlier rectangle is cleared; the update below runs in both cases,
        // with the current surface size.
        s.overlay->clear_drag();
    }
    world_renderers_log_failure("overlay", s.overlay->update(s.gpu.queue, s.gpu.config.width, s.gpu.config.height));
}

void globe_take_detail_window(AppState& s, const planet_lod::DetailWindow& w) {
    if (!s.globe) return;
    world_renderers_log_failure("detail window",
                s.globe->upload_detail_window(s.gpu.queue, w.mips, w.u_min, w.v_min, w.u_span, w.v_span));
}

bool globe_take_micro_dictionary(AppState& s, std::span<const std::vector<std::vector<uint8_t>>> chains) {
    if (!s.globe) return false;
    auto r = s.globe->upload_micro_atlas(s.gpu.queue, chains);
    if (!r) log::target("vesk").error("micro atlas: {}", r.error().to_string());
    // False covers both an upload that failed and one that succeeded but reported false; only the
    // first is logged.
    return r && *r;
}

void globe_take_pack_surface(AppState& s) {
    if (!s.globe || !s.pack_surface) return;
    const texture::EquirectTexture& t = *s.pack_surface;
    // The globe binds the handles of s.pack_surface itself, so that texture must stay alive until
    // another base colour is bound.
    world_renderers_log_failure("pack surface", s.globe->rebuild_bind_group(s.gpu.device, {t.texture, t.view, t.sampler}));
}

void globe_take_legacy_ground(AppState& s) {
    if (s.globe) {
        s.globe->drop_pack_layers();
        // Rebinding is skipped when the globe already uses the legacy image. With no legacy image
        // loaded the globe keeps its current base, and the test below then keeps a pack surface
        // that is still bound.
        if (s.base_colour && s.globe->base.texture != s.base_colour->texture) {
            const texture::EquirectTexture& t = *s.base_colour;
            world_renderers_log_failure("base colour", s.globe->rebuild_bind_group(s.gpu.device, {t.texture, t.view, t.sampler}));
        }
    }
    // Only once nothing binds it any more.
    if (s.pack_surface && (!s.globe || s.globe->base.texture != s.pack_surface->texture)) {
        s.pack_surface->release(s.gpu.device);
        s.pack_surface.reset();
    }
}

void draw_world_renderers(const AppState& s, gpu::RenderPass& pass) {
    draw_world_ground(s, pass);
    draw_world_objects(s, pass);
}

void draw_world_ground(const AppState& s, gpu::RenderPass& pass) {
    // The sky after the opaque globe: its depth test leaves out every pixel the ground covers.
    if (s.globe && s.lamps) s.globe->draw(pass, s.lamps->bind_group);
    // Drawn even when the globe is missing, so the sky does not depend on the ground being there.
    if (s.sky) s.sky->draw(pass);
    // The ground's pixels go to the device's threads while the objects' many small triangles
    // are set up: on a software device that overlaps the frame's two largest costs.
    pass.flush();
}

void draw_world_objects(const AppState& s, gpu::RenderPass& pass) {
    // The order of these calls is the layering: moving one changes what covers what.
    draw_ground_renderers(s, pass);  // rocks, deposits, footprints, blob shadows, obstacle cylinders
    draw_ground_effects(s, pass);    // site map, markers: after the obstacles, before the units
    draw_units(s, pass);
    draw_structures(s, pass);
    draw_lasers(s, pass);  // after the structures, before the hoppers
    draw_hoppers(s, pass);
    draw_dust(s, pass);
    draw_bars_and_bubbles(s, pass);  // last: after the dust
}

void draw_selection_overlay(const AppState& s, gpu::RenderPass& pass) {
    if (s.overlay) s.overlay->draw(pass);
}

void record_shadow_map(const AppState& s, gpu::CommandEncoder& encoder) {
    if (!s.shadows) return;
    // The cap is optional: until the globe has one, the shadow map still renders, with no ground
    // buffers passed to it.
    std::optional<shadow_map::CapBuffers> cap;
    if (s.globe && s.globe->caps.cap()) cap = s.globe->cap_buffers();
    s.shadows->render(encoder, cap);
}

void menu_sky_update(AppState& s) {
    // Uses the same sky renderer as the world but with menu_camera and menu_time, so whichever of
    // the two updates ran last decides what the next sky draw shows.
    if (!s.sky) return;
    world_renderers_log_failure("sky", s.sky->update(s.gpu.queue, s.menu_camera, s.surface_aspect(), s.menu_time,
                                     sky::menu_bodies(s.menu_camera.focus)));
}

float unit_model_scale() {
    const Mesh m = mesh::unit_mesh();
    // The box starts inside out so that the first vertex replaces both corners. A mesh of 0.5 by
    // 1.6 by 0.4 has extent 1.6 and gives 2 / 1.6 = 1.25; a mesh without vertices leaves the
    // extent negative and gives 1.
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (const MeshVertex& v : m.vertices) {
        lo = glm::min(lo, v.pos);
        hi = glm::max(hi, v.pos);
    }
    const glm::vec3 size = hi - lo;
    const float extent = std::max({size.x, size.y, size.z});
    return extent > 0.0f ? 2.0f / extent : 1.0f;
}

}  // namespace vesk::app

/*
 * Creates, updates, draws and releases the renderers for HUD digits, order markers, lasers, bars,
 * status windows and the site map, which live in optional slots of AppState. Creation comes first;
 * then the step functions upload a frame's data, and the draw functions record into a render pass.
 * Steps and draws skip an empty slot, so they do nothing before creation or after release. An
 * update that fails is logged and does not stop the frame.
 */
#include "app/render/effect_renderers.h"

#include <chrono>

#include "bars/bar_renderer.h"
#include "bubbles/bubble_renderer.h"
#include "core/log.h"
#include "hud/hud_digits.h"
#include "lasers/laser_renderer.h"
#include "markers/marker_renderer.h"
#include "sitemap/sitemap_renderer.h"

namespace vesk::app {
namespace {

void log_failure(const char* what, const Result<void>& r) {
    if (!r) log::target("vesk").error("{}: {}", what, r.error().to_string());
}

// The level is checked first, so a message below the log level is never formatted.
template <class... Args>
void effect_renderers_info(fmt::format_string<Args...> f, Args&&... args) {
    auto& lg = log::target("vesk");
    if (lg.should_log(log::Level::info)) lg.info(f, std::forward<Args>(args)...);
}

// Uses the steady clock, so changes to the system time cannot make the animation jump.
float shader_time(const AppState& s) { return seconds_between(s.started_at, std::chrono::steady_clock::now()); }

// Pipelines must match the colour format and sample count of the pass they draw in, so both come
// from the current GPU setup.
effects::EffectTarget effect_target(const AppState& s) { return {s.gpu.config.format, s.gpu.sample_count}; }

template <class T>
Result<void> keep(Box<T>& slot, Result<T> made, const char* what) {
    // On failure the slot keeps what it held, and the error gains the renderer's name as context.
    if (!made) return std::unexpected(made.error().context(what));
    slot = std::move(*made);
    return {};
}

}  // namespace

// Creation stops at the first failure. Renderers made before it stay in their slots, and
// release_effect_renderers can free such a partial set because it tests each slot.
Result<void> create_effect_renderers(AppState& s) {
    const gpu::Device& device = s.gpu.device;
    const effects::EffectTarget target = effect_target(s);
    VESK_TRY(keep(s.hud_digits, HudDigits::create(device, s.gpu.config.format, s.gpu.sample_count), "hud digits"));
    VESK_TRY(keep(s.marker_renderer, markers::MarkerRenderer::create(device, target), "order markers"));
    VESK_TRY(keep(s.laser_renderer, lasers::LaserRenderer::create(device, target), "laser beams"));
    VESK_TRY(keep(s.bar_renderer, bars::BarRenderer::create(device, target), "progress bars"));
    VESK_TRY(keep(s.bubble_renderer, bubbles::BubbleRenderer::create(device, s.gpu.queue, target), "status windows"));
    VESK_TRY(keep(s.site_map_renderer, sitemap::SiteMapRenderer::create(device, target), "site map"));
    return {};
}

// GPU objects need the device to be freed, so each release call comes before its slot is reset.
// The order is the reverse of creation, and the emptied slots make a second call harmless.
void release_effect_renderers(AppState& s) {
    const gpu::Device& device = s.gpu.device;
    if (s.site_map_renderer) s.site_map_renderer->release(device);
    if (s.bubble_renderer) s.bubble_renderer->release(device);
    if (s.bar_renderer) s.bar_renderer->release(device);
    if (s.laser_renderer) s.laser_renderer->release(device);
    if (s.marker_renderer) s.marker_renderer->release(device);
    if (s.hud_digits) s.hud_digits->release(device);
    s.site_map_renderer.reset();
    s.bubble_renderer.reset();
    s.bar_renderer.reset();
    s.laser_renderer.reset();
    s.marker_renderer.reset();
    s.hud_digits.reset();
}

void lasers_step(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions) {
    if (!s.laser_renderer) return;
    lasers::BeamInput in{.fire_pairs = snap.fire_pairs, .ground_height = snap.ground_height, .positions = positions};
    log_failure("lasers", s.laser_renderer->update(s.gpu.queue, s.camera, s.surface_aspect(), shader_time(s), in));
}

void bubbles_step(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions, float dt) {
    if (!s.bubble_renderer) return;
    bubbles::BubbleInput in{.status = snap.ustatus,
                            .life = snap.state,
                            .faction = snap.faction,
                            .ground_height = snap.ground_height,
                            .positions = positions,
                            .dt = dt};
    log_failure("status windows",
                s.bubble_renderer->update(s.gpu.queue, s.camera, s.surface_aspect(), shader_time(s), in));
}

void bars_step(AppState& s, const WorldSnapshot& snap) {
    if (!s.bar_renderer) return;
    log_failure("bars", s.bar_renderer->update(s.gpu.queue, s.camera, s.surface_aspect(), snap, shader_time(s)));
}

void site_map_step(AppState& s) {
    if (!s.site_map_renderer || !s.terrain) return;
    // The size argument follows the grid: cells of 10 m pass 4.2. Terrain is dereferenced here,
    // which is why the step returns early without it.
    log_failure("site map", s.site_map_renderer->update(s.gpu.queue, s.camera, s.surface_aspect(), s.site_grid.drawn(),
                                                        *s.terrain, 0.42 * s.site_grid.cell_m, shader_time(s)));
}

void markers_step(AppState& s) {
    if (!s.marker_renderer || !s.terrain) return;
    // The scene's lines are replaced on each call and before the update, so an order or rally line
    // gone from AppState is gone from the markers too.
    s.marker_renderer->scene.orders = s.order_lines;
    s.marker_renderer->scene.rallies = s.rally_lines;
    log_failure("markers", s.marker_renderer->update(s.gpu.device, s.gpu.queue, s.camera, s.surface_aspect(),
                                                     float(s.gpu.config.width), float(s.gpu.config.height),
                                                     *s.terrain, s.frame_buildings));
}

void draw_ground_effects(const AppState& s, gpu::RenderPass& pass) {
    // The site map is recorded before the markers, so markers come later in the pass where the two
    // overlap.
    if (s.site_map_renderer) s.site_map_renderer->draw(pass);
    if (s.marker_renderer) s.marker_renderer->draw(pass);
}

void draw_lasers(const AppState& s, gpu::RenderPass& pass) {
    if (s.laser_renderer) s.laser_renderer->draw(pass);
}

void draw_bars_and_bubbles(const AppState& s, gpu::RenderPass& pass) {
    if (s.bar_renderer) s.bar_renderer->draw(pass);
    if (s.bubble_renderer) s.bubble_renderer->draw(pass);
}

void draw_hud_digits(const AppState& s, gpu::RenderPass& pass) {
    if (s.hud_digits) s.hud_digits->draw(pass);
}

void toggle_status_windows(AppState& s) {
    if (!s.bubble_renderer) return;
    // The renderer's scene holds the only flag read here, so the new state is the inverse of what
    // is currently set.
    const bool hide = !s.bubble_renderer->scene.hidden;
    s.bubble_renderer->set_hidden(hide);
    effect_renderers_info("Статусные окна над тессаринами: {}", hide ? "скрыты" : "показаны");
}

void toggle_building_bars(AppState& s) {
    if (!s.bar_renderer) return;
    // For the bars the flag sits on the renderer itself, not on a scene as with the status
    // windows.
    const bool hide = !s.bar_renderer->hidden;
    s.bar_renderer->set_hidden(hide);
    effect_renderers_info("Прогрессбары над зданиями: {}", hide ? "скрыты" : "показаны");
}

// Clears what belongs to one game but keeps the renderers, so the next game reuses their GPU
// objects. The hidden flags of bars and status windows are not touched here, and empty slots are
// skipped.
void forget_game_effects(AppState& s) {
    if (s.marker_renderer) s.marker_renderer->scene.forget_game();
    // Window timers are kept by unit index: the next game's units start without windows.
    if (s.bubble_renderer) {
        s.bubble_renderer->scene.unit_states.clear();
        s.bubble_renderer->scene.instances.clear();
        // The count is stored apart from the instance list, so it has to be zeroed with it;
        // otherwise it would still give the old game's number until the next update.
        s.bubble_renderer->count = 0;
    }
    s.order_lines.clear();
    s.rally_lines.clear();
    // Routes found on the old world's ground: the next game's factories find their own, even
    // where they stand as the old ones stood.
    s.rally_routes.clear();
    s.rally_pairs.clear();
    // Back to a default grid, so no cells of the old world are carried over; the vertices already
    // built from it are dropped below.
    s.site_grid = {};
    if (s.site_map_renderer) {
        s.site_map_renderer->vertices.clear();
        s.site_map_renderer->count = 0;
    }
}

}  // namespace vesk::app

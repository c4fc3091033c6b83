/*
 * Carries the frame's state into the unit, hopper and structure renderers, which live together in
 * s.objects, and records their draws. walkable_surfaces_step must run before units_step, because
 * the units read the decks it leaves in s.frame_surfaces. Creation also copies the unit scale into
 * the state for code that does not hold the renderers.
 */
#include "app/render/object_frame.h"

#include <chrono>

#include "app/state/frame_stats.h"
#include "app/state/object_renderers.h"
#include "core/log.h"
#include "lights/night_lamps.h"
#include "structures/walkable.h"

namespace vesk::app {
namespace {

void object_frame_log_failure(const char* what, const Result<void>& r) {
    if (!r) log::target("vesk").error("{}: {}", what, r.error().to_string());
}

// Seconds since the state was built: the shaders' running time.
float object_frame_shader_time(const AppState& s) { return seconds_between(s.started_at, std::chrono::steady_clock::now()); }

// Both the walkable decks and the drawn structures take the setting from here, so units stand on
// decks tilted the same way as the buildings on screen.
bool tilt(const AppState& s) { return settings::tilt_buildings(s.settings); }

}  // namespace

// The lamps must exist first, since their layout goes into the renderers. On failure s.objects and
// s.unit_scale keep their earlier values.
Result<void> create_object_renderers(AppState& s) {
    if (!s.lamps) return fail("ночные фонари не созданы");
    auto made = ObjectRenderers::create(s.gpu, s.lamps->layout);
    if (!made) return std::unexpected(made.error());
    s.objects = std::move(*made);
    s.unit_scale = s.objects->units.scale();
    return {};
}

void release_object_renderers(AppState& s) {
    if (s.objects) s.objects->release(s.gpu.device);
    s.objects.reset();
}

void unit_uniforms_step(AppState& s) {
    if (!s.objects) return;
    object_frame_log_failure("units", s.objects->units.write_uniforms(s.gpu.queue, s.camera, s.surface_aspect(), s.sun,
                                                         object_frame_shader_time(s)));
}

void walkable_surfaces_step(AppState& s) {
    if (!s.terrain) {
        // Without terrain the list is emptied, otherwise units_step could go on using decks from
        // an earlier frame.
        s.frame_surfaces.clear();
        return;
    }
    s.frame_surfaces = structures::walkable_surfaces_near(s.frame_buildings, s.camera.focus, s.camera.distance,
                                                             *s.terrain, tilt(s));
}

void units_step(AppState& s, const WorldSnapshot& snap, std::span<const DVec3> positions,
                std::span<const DVec3> headings) {
    if (!s.objects || !snap.terrain) return;
    const size_t count = snap.normal.size();
    // Both arrays are replaced even if just one is short, so a unit's position and heading come
    // from the same source. With 100 units, 98 positions and 100 headings, the snapshot supplies
    // both.
    if (positions.size() < count || headings.size() < count) {
        positions = snap.normal;
        headings = snap.heading;
    }
    // Any view mode other than Strategic counts as first person here.
    const bool first_person = s.view_mode != ViewMode::Strategic;
    // The input points at the snapshot and the camera instead of owning them, so it is built anew
    // for each call and must not outlive it.
    const units::UnitFrameInput in{.snapshot = &snap,
                                   .camera = &s.camera,
                                   .aspect = s.surface_aspect(),
                                   .directions = positions,
                                   .headings = headings,
                                   .first_person = first_person,
                                   .avatar = s.avatar,
                                   .surfaces = s.frame_surfaces};
    object_frame_log_failure("units", s.objects->units.update(s.gpu.queue, in));
}

void hoppers_step(AppState& s, const WorldSnapshot& snap) {
    if (!s.objects || !s.terrain) return;
    // The snapshot's terrain is preferred, so the hoppers stand on the ground that belongs to
    // their own data. The state's terrain fills in when the snapshot has none.
    const Terrain& ground = snap.terrain ? *snap.terrain : *s.terrain;
    object_frame_log_failure("hoppers", s.objects->hoppers.update(s.gpu.queue, s.camera, s.surface_aspect(), s.sun, snap.hoppers,
                                                     ground, s.cockpit.has_value(), 0));
}

// Takes no snapshot: buildings, opening animations and ghost come from the state's frame fields,
// which must be filled before this step.
void structures_step(AppState& s) {
    if (!s.objects || !s.terrain) return;
    object_frame_log_failure("structures",
                s.objects->structures.update(s.gpu.device, s.gpu.queue, s.camera, s.surface_aspect(), s.sun,
                                             object_frame_shader_time(s), s.frame_buildings,
                                             building_openings(s.frame_building_anims),
                                             frame_ghost(s.build_mode, s.build_ghost), *s.terrain, tilt(s)));
}

void forget_game_objects(AppState& s) {
    if (s.objects) s.objects->structures.batch.forget_ground();
}

void draw_units(const AppState& s, gpu::RenderPass& pass) {
    // Units and structures are drawn with the lamps' bind group, so both are skipped without
    // lamps, while the hoppers need no lamps.
    if (s.objects && s.lamps) s.objects->units.draw(pass, s.lamps->bind_group);
}

void draw_structures(const AppState& s, gpu::RenderPass& pass) {
    if (s.objects && s.lamps) s.objects->structures.draw(pass, s.lamps->bind_group);
}

void draw_hoppers(const AppState& s, gpu::RenderPass& pass) {
    if (s.objects) s.objects->hoppers.draw(pass);
}

}  // namespace vesk::app

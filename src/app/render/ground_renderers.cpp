/*
 * Fills, updates, draws and empties the set in s.ground_effects. Any member of the set may be
 * empty, and the update and draw calls skip an empty one. In a frame an update sends a renderer's
 * data through the queue, and the later draw records from the const state. An update's failure is
 * logged and the frame goes on, while a failed create call hands its error to the caller. Between
 * worlds the renderers stay and their contents are dropped, but the obstacle renderer is replaced,
 * since its capacity is fixed when it is created.
 */
#include "app/render/ground_renderers.h"

#include <algorithm>
#include <chrono>

#include "app/app_state.h"
#include "core/log.h"
#include "deposits_render/deposit_renderer.h"
#include "dust/dust_renderer.h"
#include "globe/globe_renderer.h"
#include "lights/night_lamps.h"
#include "obstacles/obstacle_renderer.h"
#include "scatter/render/rock_renderer.h"
#include "shadow_blobs/blob_shadows.h"
#include "tracks/track_renderer.h"

namespace vesk::app {
namespace {

void ground_renderers_log_failure(const char* what, const Result<void>& r) {
    if (!r) log::target("vesk").error("{}: {}", what, r.error().to_string());
}

// Taken from the steady clock, so a change of the system time cannot make the tracks' or deposits'
// time jump.
float seconds_since_start(const AppState& s) {
    return seconds_between(s.started_at, std::chrono::steady_clock::now());
}

}  // namespace

// Stops at the first failure and adds the name of the failed part to the error. Renderers made
// before it stay in the set, where release_ground_renderers finds them.
Result<void> create_ground_renderers(AppState& s) {
    const gpu::Device& device = s.gpu.device;
    const gpu::TextureFormat format = s.gpu.config.format;
    const uint32_t samples = s.gpu.sample_count;
    GroundRenderers& e = s.ground_effects;
    // The rocks are built on the lamps' layout, so a state without lamps gets no rocks, and that
    // is not an error.
    if (s.lamps) {
        auto rocks = scatter::RockRenderer::create(device, s.lamps->layout, format, samples);
        if (!rocks) return std::unexpected(rocks.error().context("rocks"));
        e.rocks = std::move(*rocks);
    }
    auto dust = dust::DustRenderer::create(device, format, samples);
    if (!dust) return std::unexpected(dust.error().context("dust"));
    e.dust = std::move(*dust);
    auto tracks = tracks::TrackRenderer::create(device, format, samples);
    if (!tracks) return std::unexpected(tracks.error().context("tracks"));
    e.tracks = std::move(*tracks);
    auto blobs = shadow_blobs::BlobShadows::create(device, format, samples);
    if (!blobs) return std::unexpected(blobs.error().context("blob shadows"));
    e.blobs = std::move(*blobs);
    return {};
}

Result<void> create_deposit_renderer(AppState& s) {
    auto deposits = deposits_render::DepositRenderer::create(s.gpu.device, s.gpu.config.format, s.gpu.sample_count);
    if (!deposits) return std::unexpected(deposits.error().context("deposits"));
    s.ground_effects.deposits = std::move(*deposits);
    return {};
}

void new_obstacle_renderer(AppState& s, size_t capacity) {
    GroundRenderers& e = s.ground_effects;
    if (!s.gpu.device.state()) return;  // a state without a device (tests) draws nothing
    // The old renderer goes before the new one is made. If creation then fails, the member stays
    // empty and update_obstacles and draw_ground_renderers skip the cylinders.
    if (e.obstacles) e.obstacles->release(s.gpu.device);
    e.obstacles.reset();
    auto made = obstacles::ObstacleRenderer::create(s.gpu.device, capacity, s.gpu.config.format, s.gpu.sample_count);
    if (!made) {
        log::target("vesk").error("obstacles: {}", made.error().to_string());
        return;
    }
    e.obstacles = std::move(*made);
}

void release_ground_renderers(AppState& s) {
    const gpu::Device& device = s.gpu.device;
    GroundRenderers& e = s.ground_effects;
    if (e.obstacles) e.obstacles->release(device);
    if (e.deposits) e.deposits->release(device);
    if (e.blobs) e.blobs->release(device);
    if (e.tracks) e.tracks->release(device);
    if (e.dust) e.dust->release(device);
    if (e.rocks) e.rocks->release(device);
    // The members are emptied after their GPU objects are released, so a later update or draw
    // skips them and a second release finds nothing to free.
    e = GroundRenderers{};
}

void forget_ground_effects(AppState& s) {
    GroundRenderers& e = s.ground_effects;
    // Rebuilt around the next world's camera on its first near frame.
    if (e.rocks) e.rocks->drop_rocks(e.rocks->set.seed);
    // The simulated particles, the records built from them and the count are cleared together.
    // Clearing the records alone would let the next update rebuild them from the old world's
    // particles.
    if (e.dust) {
        e.dust->pool.particles.clear();
        e.dust->records.clear();
        e.dust->count = 0;
    }
    if (e.tracks) {
        // A fresh ring forgets the stored footprints. The records and count go with it, so nothing
        // left over describes prints the ring no longer holds.
        e.tracks->ring = tracks::TrackRing{};
        e.tracks->records.clear();
        e.tracks->count = 0;
    }
    if (e.obstacles) {
        e.obstacles->records.clear();
        e.obstacles->count = 0;
    }
    // The discs stand on the old world's ground.
    if (e.deposits) {
        e.deposits->geometry.forget_ground();
        e.deposits->count = 0;
    }
}

void rocks_take_world_seed(AppState& s, uint64_t seed) {
    GroundRenderers& e = s.ground_effects;
    // A set with the same seed is kept, so calling this again for the same world costs no rebuild.
    if (e.rocks && e.rocks->set.seed != seed) e.rocks->drop_rocks(seed);
}

// Walks the obstacle list and the building list side by side. With one circle in pre_obstacles and
// obstacles W1, B1, W2, B2, where B1 and B2 belong to operational buildings, W1 is copied
// unchecked, B1 and B2 are matched and skipped, and the result is W1, W2.
std::vector<Circle> wall_circles(const WorldSnapshot& snap) {
    // The smaller size keeps the copy inside the obstacle list when that list is shorter than
    // pre_obstacles.
    const size_t before = std::min(snap.pre_obstacles.size(), snap.obstacles.size());
    std::vector<Circle> walls(snap.obstacles.begin(), snap.obstacles.begin() + static_cast<ptrdiff_t>(before));
    // The buildings' circles follow, one per Operational building in building order; a circle
    // that is not the next one of them was laid by a script.
    auto building = snap.buildings.begin();
    // The building cursor moves past buildings that are not operational, which have no circle, and
    // past matched ones. A circle that matches nothing leaves it in place, so the next circle is
    // tried against the same building. Both lists must therefore keep the same order.
    for (size_t i = before; i < snap.obstacles.size(); ++i) {
        while (building != snap.buildings.end() && !building->state.is_operational()) ++building;
        const Circle& c = snap.obstacles[i];
        // The radius is compared as an angle, metres divided by R, and without a tolerance. The
        // circle must have been computed from the same normal and spec radius, or the building's
        // circle is returned as a wall.
        if (building != snap.buildings.end() && c == Circle{building->normal, spec(building->kind).radius_m / R}) {
            ++building;
            continue;
        }
        walls.push_back(c);
    }
    return walls;
}

void update_obstacles(AppState& s, const WorldSnapshot& snap) {
    // The terrain is dereferenced in the call below, so a snapshot without one leaves the renderer
    // as it was.
    if (!s.ground_effects.obstacles || !snap.terrain) return;
    ground_renderers_log_failure("obstacles", s.ground_effects.obstacles->update(s.gpu.queue, s.camera, s.surface_aspect(), s.sun,
                                                         wall_circles(snap), *snap.terrain));
}

void prepare_rocks(AppState& s, const WorldSnapshot& snap) {
    if (!s.ground_effects.rocks || !snap.terrain) return;
    const globe::GlobeRenderer* globe = s.globe ? &*s.globe : nullptr;
    // Offers the rocks the height of the globe's cap in a direction, and no value when there is no
    // globe or the cap gives none. It captures a plain pointer into the state, so it must not be
    // kept beyond this prepare call.
    const auto cap_height = [globe](const DVec3& dir) -> std::optional<double> {
        return globe ? globe->cap_height_at(dir) : std::nullopt;
    };
    ground_renderers_log_failure("rocks",
                s.ground_effects.rocks->prepare(s.gpu.queue, s.camera, s.surface_aspect(), s.sun, *snap.terrain, cap_height));
}

void update_dust(AppState& s, const WorldSnapshot& snap, float dt) {
    if (!s.ground_effects.dust || !snap.terrain) return;
    ground_renderers_log_failure("dust", s.ground_effects.dust->update(s.gpu.queue, s.camera, s.surface_aspect(), snap, *snap.terrain, dt));
}

void update_tracks(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions,
                   const std::vector<DVec3>& headings) {
    // The positions and headings are the frame's own arrays, passed beside the snapshot. The unit
    // scale comes from the state, where create_object_renderers stores it.
    if (!s.ground_effects.tracks || !snap.terrain) return;
    ground_renderers_log_failure("tracks", s.ground_effects.tracks->update(s.gpu.queue, s.camera, s.surface_aspect(), snap, positions,
                                                   headings, *snap.terrain, s.unit_scale, seconds_since_start(s)));
}

void update_deposits(AppState& s, const WorldSnapshot& snap) {
    if (!s.ground_effects.deposits || !snap.terrain) return;
    ground_renderers_log_failure("deposits", s.ground_effects.deposits->update(s.gpu.queue, s.camera, s.surface_aspect(), s.sun,
                                                       seconds_since_start(s), snap.deposits, *snap.terrain));
}

void draw_ground_renderers(const AppState& s, gpu::RenderPass& pass) {
    const GroundRenderers& e = s.ground_effects;
    // The rock renderer was created on the lamps' layout, so it needs the lamps' bind group to
    // draw and is skipped without lamps.
    if (e.rocks && s.lamps) e.rocks->draw(pass, s.lamps->bind_group);
    if (e.deposits) e.deposits->draw(pass);
    if (e.tracks) e.tracks->draw(pass);
    if (e.blobs) e.blobs->draw(pass);
    if (e.obstacles) e.obstacles->draw(pass);
}

void draw_dust(const AppState& s, gpu::RenderPass& pass) {
    if (s.ground_effects.dust) s.ground_effects.dust->draw(pass);
}

}  // namespace vesk::app

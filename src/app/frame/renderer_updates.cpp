// Steps 12 and 13 of a playing frame: sky time and the sun, the camera's ground height, the
// detail window, then every renderer's update in its fixed order, measured as thirteen laps.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/app_state.h"
#include "app/render/object_frame.h"
#include "app/render/effect_renderers.h"
#include "app/render/ground_renderers.h"
#include "app/frame/rally_routes.h"
#include "app/render/sky_ground.h"
#include "app/render/world_renderers.h"
#include "app/remote/net_frame.h"
#include "audio/audio_system.h"
#include "audio/cues.h"
#include "core/log.h"
#include "core/number_text.h"
#include "planet_lod/detail_window_worker.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

// Appends a lap closing the steps since the previous one.
struct LapClock {
    // Refers to the caller's list, which must outlive the clock; laps are appended to what it
    // already holds.
    std::vector<app::FrameLap>& laps;
    Instant since = Clock::now();

    // One time reading both closes this lap and opens the next, so no time falls between two laps.
    void lap(const char* name) {
        const Instant now = Clock::now();
        laps.push_back({name, app::ms_between(since, now)});
        since = now;
    }
};

// Renderer steps that their renderers' issues fill; each records what the frame hands it.
void unit_uniforms(AppState& s) { app::unit_uniforms_step(s); }
void site_grid_update(AppState&) {}
void walkable_surfaces(AppState& s, const WorldSnapshot&) { app::walkable_surfaces_step(s); }
void units_update(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions,
                  const std::vector<DVec3>& headings) {
    app::units_step(s, snap, positions, headings);
}
void obstacles_update(AppState& s, const WorldSnapshot& snap) { app::update_obstacles(s, snap); }
void rocks_prepare(AppState& s, const WorldSnapshot& snap) { app::prepare_rocks(s, snap); }
void lasers_update(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions) {
    app::lasers_step(s, snap, positions);
}
void bubbles_update(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions, float dt) {
    app::bubbles_step(s, snap, positions, dt);
}
void bars_update(AppState& s, const WorldSnapshot& snap) { app::bars_step(s, snap); }
void hoppers_update(AppState& s, const WorldSnapshot& snap) { app::hoppers_step(s, snap); }
void dust_update(AppState& s, const WorldSnapshot& snap, float dt) { app::update_dust(s, snap, dt); }
void site_map_update(AppState& s) { app::site_map_step(s); }
void tracks_update(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions,
                   const std::vector<DVec3>& headings) {
    app::update_tracks(s, snap, positions, headings);
}
void sound_cues(AppState& s, const WorldSnapshot& snap) {
    app::play_sound_cues(*s.audio, s.sound_cue_state, snap, {s.camera.focus, s.camera.distance, s.cockpit.has_value()});
}
void markers_update(AppState& s) { app::markers_step(s); }
void structures_update(AppState& s) { app::structures_step(s); }
void deposits_update(AppState& s, const WorldSnapshot& snap) { app::update_deposits(s, snap); }

// The detail window around the focus (the worker runs only with the pack's terrain).
void detail_window_step(AppState& s) {
    if (!s.detail_window) return;
    const double f = s.camera.fov;
    const double m = std::min(f, 0.4537856);
    // Blends the field of view from the narrower `m` near the ground to the camera's own `f` high
    // up, with a smooth step between 18000 m and 50000 m. At 34000 m `t` is 0.5 and the step
    // 0.25·2 = 0.5, exactly halfway.
    const double t = std::clamp((s.camera.distance - 18000.0) / 32000.0, 0.0, 1.0);
    const double fov = m + (f - m) * t * t * (3.0 - 2.0 * t);
    // Ground metres per window pixel: the visible height 2·d·tan(fov/2) over the window height,
    // never finer than 1 m. At 10000 m with a field of view of 0.4537856 and 1080 rows this is
    // about 4617 / 1080, or 4.3 m. The height is raised to at least 1 so an empty window cannot
    // divide by zero.
    const double wanted =
        std::max(2.0 * s.camera.distance * std::tan(fov / 2.0) / std::max<double>(s.gpu.config.height, 1.0), 1.0);
    // An empty result means there is nothing to hand to the globe in this frame.
    auto window = s.detail_window->update(s.camera.focus, wanted);
    if (!window) return;
    app::globe_take_detail_window(s, *window);
    auto& lg = log::target("vesk");
    if (lg.should_log(log::Level::debug))
        lg.debug("детальное окно: px {:.0f} м, прямоугольник u0 {:.4f} v0 {:.4f} wu {:.5f} wv {:.5f}",
                 window->metres_per_texel, window->u_min, window->v_min, window->u_span, window->v_span);
}

}  // namespace

// Feeds the previous height back into the smoothing with the new target, so a second call within
// one frame would smooth twice. Without terrain the stored height stays as it is.
double AppState::update_camera_ground() {
    if (!terrain) return camera.ground;
    camera.ground = app::smooth_ground(camera.ground, app::ground_target(*terrain, camera.focus, camera.distance));
    return camera.ground;
}

// The building list is rebuilt first because both the selection check and the rally routes read
// it.
void AppState::build_entity_lists(const WorldSnapshot& snap) {
    app::rebuild_frame_buildings(snap.buildings, frame_buildings, frame_building_anims);
    // The selection is an index into the list, so it is dropped once the list has become too short
    // for it.
    if (selected_building && *selected_building >= frame_buildings.size()) selected_building.reset();
    app::refresh_rally_routes(*this);
}

// The order matters in several places: the sun needs the new sky time, the eye needs the new
// ground height, and the markers need the entity lists of this snapshot. The globe, sky and
// uniform steps run before the lap clock starts and the overlay after its last lap, so none of
// them is measured here.
void AppState::update_renderers(const WorldSnapshot& snap, float dt) {
    // Step 12.
    // Both peers of a match share one sky: the local time of day and scale do not apply.
    sky_time = app::sky_time(snap.tick, app::network_match(*this), time_of_day, time_scale);
    sun = app::sun_direction(sky_time, start_longitude);
    update_camera_ground();
    detail_window_step(*this);

    // Step 13.
    app::globe_update(*this);
    // Outside a pose the eye lies straight above the focus, at the sphere's radius plus ground
    // height plus camera distance, so the ground height must already be updated.
    const DVec3 eye = camera.is_pose() ? camera.eye() : camera.focus * (R + camera.ground + camera.distance);
    const double moon_scale = number_text::env_f64("VESK_MOONBIG").value_or(1.0);
    // A NaN from the environment variable is replaced by 1, just as a missing value is.
    const app::SkyBodies bodies = app::sky_bodies(sky_time, eye, camera.focus, camera.ground, start_longitude, sun,
                                                  std::isnan(moon_scale) ? 1.0 : moon_scale);
    app::sky_update(*this, bodies);
    unit_uniforms(*this);
    site_grid_update(*this);
    // Positions and headings switch source together, because a unit's index must mean the same
    // thing in both. The snapshot's own arrays serve while interpolation is off or not ready; the
    // references avoid copying either pair.
    const bool own_arrays = interpolation.off || !interpolation.ready;
    const std::vector<DVec3>& positions = own_arrays ? snap.normal : interpolation.positions;
    const std::vector<DVec3>& headings = own_arrays ? snap.heading : interpolation.headings;

    // The clock starts here, so the first lap covers only the walkable surfaces.
    LapClock laps{frame_laps};
    walkable_surfaces(*this, snap);
    laps.lap("gate_pads");
    units_update(*this, snap, positions, headings);
    laps.lap("units");
    obstacles_update(*this, snap);
    laps.lap("buildings");
    rocks_prepare(*this, snap);
    laps.lap("scatter");
    lasers_update(*this, snap, positions);
    laps.lap("lasers");
    bubbles_update(*this, snap, positions, dt);
    laps.lap("bubbles");
    bars_update(*this, snap);
    laps.lap("bars");
    hoppers_update(*this, snap);
    laps.lap("hoppers");
    // Dust, the site map, shadows and both kinds of lamp work are summed in the one lap "lights".
    dust_update(*this, snap, dt);
    site_map_update(*this);
    update_shadows_and_lamps(snap, positions);
    app::night_lamps_update(*this);
    laps.lap("lights");
    tracks_update(*this, snap, positions, headings);
    laps.lap("tracks");
    // From here to the markers everything counts into the lap "markers": the sound cues, the
    // entity lists and the building animation as well.
    audio::cue_frame_start(*audio, dt);
    sound_cues(*this, snap);
    // Must precede the animation, which walks `frame_buildings` and `frame_building_anims` as
    // rebuilt here, and the markers, which follow the refreshed rally routes.
    build_entity_lists(snap);
    // Both sides' built counts go in together with `tessarin_seen`, which is kept between frames.
    std::array<uint32_t, 2> built{snap.sides[0].tessarin_built, snap.sides[1].tessarin_built};
    app::animate_buildings(frame_buildings, frame_building_anims, dt, built, tessarin_seen);
    markers_update(*this);
    laps.lap("markers");
    structures_update(*this);
    laps.lap("structures");
    deposits_update(*this, snap);
    laps.lap("deposits");
    app::overlay_update(*this);
}

}  // namespace vesk

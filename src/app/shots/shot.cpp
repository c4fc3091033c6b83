/*
 * Produces a still image from a scene that environment switches describe. run_shot applies a menu
 * state if one is asked for, then the size, and then hands over to the menu or the world path. The
 * world path takes the simulation out of AppState, stages and steps it on the calling thread, puts
 * it back and keeps one snapshot for the later frames to draw. Warm-up frames follow, each waiting
 * for the device, which gives the globe's worker time to deliver before the captured frame.
 * Staging must be complete before rendering, because camera, sky, deposits and renderer state
 * travel through AppState.
 */
#include "app/shots/shot.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/app_state.h"
#include "app/render/effect_renderers.h"
#include "app/render/ground_renderers.h"
#include "app/render/object_frame.h"
#include "app/frame/playing_start.h"
#include "app/shots/shot_building_scenes.h"
#include "app/shots/shot_interface.h"
#include "app/shots/shot_menu.h"
#include "app/shots/shot_sky.h"
#include "app/shots/shot_switches.h"
#include "app/shots/shot_target.h"
#include "app/shots/shot_unit_scenes.h"
#include "app/render/sky_ground.h"
#include "app/world_start/world_config.h"
#include "app/render/world_renderers.h"
#include "core/env.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/run_report.h"
#include "core/numeric.h"
#include "core/stream_line.h"
#include "globe/globe_renderer.h"
#include "planet_lod/detail_window.h"
#include "shadow_map/shadow_map.h"

namespace vesk::app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t SHOT_CACHE_BYTES = 134'217'728;
// A fixed step, so the staged world's age depends on the number of ticks and not on how long they
// took to compute.
constexpr float SHOT_TICK_DT = 1.0f / 30.0f;

std::optional<double> env_finite(std::string_view name) {
    const auto v = env::get(name);
    return v ? parse_finite(*v) : std::nullopt;
}

// The camera's distance, focus and pan from VESK_ALT, VESK_FOCUS and VESK_PAN.
void place_camera(AppState& s) {
    // Distance and target distance are set together, so no zoom is left pending between them. A
    // value that is missing or not finite leaves the starting camera as it was.
    if (auto d = env_finite("VESK_ALT")) s.camera.distance = s.camera.target_distance = *d;
    if (auto focus = env::get("VESK_FOCUS"))
        if (auto ll = two_numbers(*focus)) s.camera.focus = focus_at_degrees(ll->first, ll->second);
    // Comes after VESK_FOCUS because the pan is measured from the focus in force at this point.
    if (auto pan = env::get("VESK_PAN"))
        if (auto en = two_numbers(*pan)) s.camera.focus = panned_focus(s.camera.focus, en->first, en->second);
}

// The detail window built at once around the focus, with a private 128 MiB page cache.
void shot_detail_window(AppState& s, uint32_t height) {
    const double f = s.camera.fov;
    // The field of view narrows to at most 0.4537856 rad near the ground and eases back to the
    // camera's own between 18,000 and 50,000 m. At 34,000 m, t is 0.5 and the smoothstep 0.25 * 2
    // gives 0.5, halfway between m and f. A camera already narrower than the limit keeps its own
    // value throughout.
    const double m = std::min(f, 0.4537856);
    const double t = std::clamp((s.camera.distance - 18000.0) / 32000.0, 0.0, 1.0);
    const double fov = m + (f - m) * t * t * (3.0 - 2.0 * t);
    // Metres of ground one pixel spans at the focus, never below 1. At 10,000 m with fov 0.4537856
    // and 1080 rows: 2 * 10,000 * 0.2309 / 1080, about 4.3 m. The inner max keeps a zero height
    // from dividing.
    const double px = std::max(2.0 * s.camera.distance * std::tan(fov / 2.0) / std::max<double>(height, 1.0), 1.0);
    TileCache cache = TileCache::create(SHOT_CACHE_BYTES);
    const auto t0 = Clock::now();
    const planet_lod::DetailWindow w = planet_lod::build_detail_window(*s.pack, cache, s.camera.focus, px);
    auto& lg = log::target("vesk");
    if (lg.should_log(log::Level::info))
        lg.info("детальное окно (--shot): px {} м за {:.2f} с", shortest(px),
                std::chrono::duration<double>(Clock::now() - t0).count());
    globe_take_detail_window(s, w);
}

// The scene on the in-process world, in its fixed order: demo and walk scenes, the pre-step
// ticks, then the views that look at what the ticks left.
void stage_scene(AppState& s, Simulation& world) {
    const bool scale_cmp = env::flag("VESK_SCALECMP");
    const bool legs = env::flag("VESK_LEGS");
    const std::optional<std::string> tess = env::get("VESK_TESSDEMO");
    const std::optional<double> alt = env_finite("VESK_ALT");
    std::optional<DemoUnit> demo;
    // The unit is staged before the pre-step ticks so that they act on it; demo_camera looks for
    // it only afterwards.
    if (tess) demo = stage_demo_unit(world, s.camera.focus, demo_request(*tess));
    // VESK_LEGS wins over VESK_TEST: with both set, the trajectory test does not run.
    if (legs) order_group_walk(world);
    else if (env::flag("VESK_TEST")) run_trajectory_test(world, s.camera, env_finite("VESK_TRAJFAR"), alt);
    const uint32_t steps = pre_step_count(env::get("VESK_PRESTEPS"), scale_cmp, demo.has_value());
    for (uint32_t i = 0; i < steps; ++i) world.step(SHOT_TICK_DT);
    // The views from here on run in sequence on the same world and camera. gate_view and
    // laser_demo can step the world themselves, so a later view sees those extra ticks, and where
    // two views set the same camera value the later one stands.
    if (env::flag("VESK_GATEFP"))
        write_stderr_line(gate_view(world, s.camera, gate_kind(env::get("VESK_GATEKIND")), env::get("VESK_GATEONRAMP"),
                                    env::get("VESK_GATESIDE")));
    if (env::flag("VESK_LASERDEMO")) write_stderr_line(laser_demo(world, s.camera));
    if (legs) group_walk_camera(s.camera, world, alt);
    if (demo) write_stderr_line(demo_camera(s.camera, world, *demo));
    if (const auto value = env::get("VESK_BSHOT"))
        write_stderr_line(stage_building_shot(world, s.camera, building_shot(*value),
                                              building_shot_state(env::get("VESK_BSHOT_PROGRESS")),
                                              building_shot_faction(env::get("VESK_BSHOT_FACTION"))));
}

// The snapshot's routes as the markers draw them, every side's.
void routes_from_snapshot(AppState& s, const WorldSnapshot& snap) {
    s.order_lines.clear();
    for (const OrderLine& o : snap.order_lines) s.order_lines.push_back({o.anchor, o.points});
}

// The sky at the shot's sky time, seen from the camera's eye.
SkyBodies shot_sky_bodies(const AppState& s) {
    // In orbit the focus is a direction, so the eye is put straight above it at planet radius plus
    // ground height plus distance. A posed camera has an eye of its own.
    const DVec3 eye = s.camera.is_pose() ? s.camera.eye() : s.camera.focus * (R + s.camera.ground + s.camera.distance);
    const double moon_scale = number_text::env_f64("VESK_MOONBIG").value_or(1.0);
    return sky_bodies(s.sky_time, eye, s.camera.focus, s.camera.ground, s.start_longitude, s.sun,
                      std::isnan(moon_scale) ? 1.0 : moon_scale);
}

// The build-site grid evaluated to the end, then drawn; its count when VESK_SITEDEMO asks.
void site_demo(AppState& s) {
    sitemap::SiteGrid& grid = s.site_grid;
    grid.evaluated = 0;
    uint64_t before = 0;
    // Each call may evaluate only part of the grid, so it is repeated until every cell is done.
    // The comparison with the previous count ends the loop when a call makes no progress, for
    // instance on an empty grid.
    do {
        before = grid.evaluated;
        s.update_site_grid(s.surface_aspect());
    } while (grid.evaluated != before && grid.evaluated < grid.cells.size());
    site_map_step(s);
    if (env::flag("VESK_SITEDEMO")) write_stderr_line(site_demo_line(grid.cells));
}

// Every renderer's update once, in the playing frame's order and with its arguments.
void update_shot_renderers(AppState& s, const WorldSnapshot& snap, const SkyBodies& bodies) {
    sky_update_at(s, bodies, SHOT_SKY_TIME);
    unit_uniforms_step(s);
    walkable_surfaces_step(s);
    units_step(s, snap, snap.normal, snap.heading);
    update_obstacles(s, snap);
    prepare_rocks(s, snap);
    lasers_step(s, snap, snap.normal);
    bubbles_step(s, snap, snap.normal, SHOT_FRAME_DT);
    bars_step(s, snap);
    hoppers_step(s, snap);
    update_dust(s, snap, SHOT_FRAME_DT);
    s.build_entity_lists(snap);
    if (s.build_mode) site_demo(s);
    markers_step(s);
    structures_step(s);
    night_lamps_update(s);
    s.update_shadows_and_lamps(snap, snap.normal);
    update_deposits(s, snap);
    overlay_update(s);
}

// One warm-up frame's updates: the globe takes a finished cap from its worker here.
void warm_renderers(AppState& s, const WorldSnapshot& snap) {
    globe_update(s);
    unit_uniforms_step(s);
    walkable_surfaces_step(s);
    units_step(s, snap, snap.normal, snap.heading);
    prepare_rocks(s, snap);
    update_obstacles(s, snap);
}

// Through the warm-up the camera and the sun stand still, so the far shadow layer drawn in the
// first frame stays right until the globe installs a new cap; only then is it drawn again.
// True when the far layer was drawn again.
bool record_shot_shadow_passes(AppState& s, gpu::CommandEncoder& enc, std::optional<uint64_t>& far_cap_drawn) {
    // The number of installs so far identifies the cap. If the far layer was drawn at 3 and the
    // worker's next cap makes it 4, the mismatch forces a redraw. On the first frame there is
    // nothing to compare, and the redraw rests on the flag as it already stands.
    const uint64_t cap = s.globe ? s.globe->caps.installs() : 0;
    shadow_map::Cascades* cascades = s.shadows ? &s.shadows->cascades : nullptr;
    if (cascades && far_cap_drawn && *far_cap_drawn != cap) cascades->far_redraw = true;
    s.record_shadow_passes(enc);
    if (cascades && cascades->far_redraw) {
        // Remembers the cap this drawing used and clears the flag, otherwise the next frame would
        // draw the far layer again.
        far_cap_drawn = cap;
        cascades->far_redraw = false;
        return true;
    }
    return false;
}

void record_main_pass(AppState& s, gpu::CommandEncoder& enc, gpu::TextureView target) {
    // With multisampling the pass draws into the shared MSAA view and the target is passed as the
    // resolve view; with one sample it draws straight into the target, and the resolve view stays
    // empty.
    if (s.gpu.sample_count > 1) s.main_pass(enc, s.gpu.msaa_target.view, target);
    else s.main_pass(enc, target, gpu::TextureView{});
}

Result<void> submit(AppState& s, gpu::CommandEncoder& enc) {
    auto commands = enc.finish();
    if (!commands) return std::unexpected(commands.error());
    return s.gpu.queue.submit(*commands);
}

// The shadow layers' statistics before the final pass; the pass then goes to a new encoder.
Result<void> dump_shadow_layers(AppState& s, gpu::CommandEncoder& enc) {
    // The shadow passes must be submitted before the read-back, which would otherwise not see what
    // they drew.
    VESK_TRY(submit(s, enc));
    if (s.shadows) {
        VESK_TRY(s.shadows->read_back_layer(s.gpu.device, s.gpu.queue, 0, "ближний"));
        VESK_TRY(s.shadows->read_back_layer(s.gpu.device, s.gpu.queue, 1, "рельеф"));
    }
    // The finished encoder takes no more commands. Assigning through the reference gives the
    // caller a fresh one for its main pass, also when there are no shadows to dump.
    enc = s.gpu.device.create_command_encoder("cap-enc-2");
    return {};
}

// The warm-up frames and the captured one; the warm-up's rate goes to the readouts.
Result<void> render_world(AppState& s, const WorldSnapshot& snap, const ShotTarget& target, const std::string& path) {
    const uint32_t w = s.gpu.config.width, h = s.gpu.config.height;
    const auto warm_start = Clock::now();
    ShotWarmState warm;
    for (int i = 0; i < SHOT_WARMUP_FRAMES; ++i) {
        const auto frame_start = Clock::now();
        auto done = shot_warmup_frame(s, snap, target.view, warm);
        if (!done) {
            // The kept ground holds device resources and is released by hand, so the failure path
            // needs its own call before the early return.
            warm.ground.release(s.gpu.device);
            return done;
        }
        // Frame times are in milliseconds and include the wait for the device at the end of each
        // warm-up frame.
        run_report::record_frame(std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count());
    }
    warm.ground.release(s.gpu.device);
    const double warm_secs = std::chrono::duration<double>(Clock::now() - warm_start).count();
    shot_interface(s, snap, shot_fps(SHOT_WARMUP_FRAMES, warm_secs));

    // The captured frame draws everything in one pass.
    s.ui.upload(s.gpu.queue);
    auto enc = s.gpu.device.create_command_encoder("cap-enc");
    const bool dump = env::flag("VESK_SHADOWDUMP");
    // Has to be set before the shadow passes are recorded, since the read-back in
    // dump_shadow_layers depends on how this frame drew the near layer.
    if (dump && s.shadows) s.shadows->near_read_back = true;
    record_shot_shadow_passes(s, enc, warm.far_cap_drawn);
    if (dump) VESK_TRY(dump_shadow_layers(s, enc));
    record_main_pass(s, enc, target.view);
    VESK_TRY(submit(s, enc));
    return s.capture_screenshot(target.texture, w, h, s.gpu.config.format, path);
}

}  // namespace

// This overload draws the whole scene in one main pass and keeps nothing but the far layer's cap
// between frames.
Result<void> shot_warmup_frame(AppState& s, const WorldSnapshot& snap, gpu::TextureView target,
                               std::optional<uint64_t>& far_cap_drawn) {
    warm_renderers(s, snap);
    auto enc = s.gpu.device.create_command_encoder("warm");
    record_shot_shadow_passes(s, enc, far_cap_drawn);
    record_main_pass(s, enc, target);
    VESK_TRY(submit(s, enc));
    s.gpu.device.poll_wait();
    return {};
}

Result<void> shot_warmup_frame(AppState& s, const WorldSnapshot& snap, gpu::TextureView target, ShotWarmState& warm) {
    warm_renderers(s, snap);
    auto enc = s.gpu.device.create_command_encoder("warm");
    // Shadow passes are recorded first because the main pass samples their layers, and because
    // their result tells the kept ground whether the far shadows under it have changed.
    const bool far_drawn = record_shot_shadow_passes(s, enc, warm.far_cap_drawn);
    VESK_TRY(record_warm_main_pass(s, enc, target, far_drawn, warm.ground));
    VESK_TRY(submit(s, enc));
    s.gpu.device.poll_wait();
    return {};
}

WorldSnapshot stage_world_shot(AppState& s, uint32_t ticks) {
    const uint32_t h = s.gpu.config.height;
    s.start_world(false);
    s.playing = true;
    place_camera(s);
    if (shot_builds_detail_window(s.pack_terrain && s.pack, env::flag("VESK_NOWIN"))) shot_detail_window(s, h);

    VESK_ASSERT(s.sim.has_value(), "sim доступна в режиме --shot");
    // The simulation is moved into a local so the staging code can step it directly. A moved-from
    // optional still counts as holding a value, so it is reset until the world is moved back
    // below.
    Simulation world = std::move(*s.sim);
    s.sim.reset();
    stage_scene(s, world);
    for (uint32_t i = 0; i < ticks; ++i) world.step(SHOT_TICK_DT);
    // Waits for the staging and extra ticks to finish, because the deposits are generated around
    // the focus and distance the camera ended up with. The VESK_DEPDBG aim then picks from this
    // list.
    world.regen_deposits(s.camera.focus, regen_radius(s.camera.distance));
    s.frame_deposits = world.deposits;
    s.deposits_version = world.deposits_version;
    if (env::flag("VESK_DEPDBG"))
        write_stderr_line(aim_at_deposit(s.camera, world.deposits, deposit_filter(env::get("VESK_DEPKIND"))));
    // Taken after the last step and before the world is moved away; the routes, the sky time and
    // the renderers read this one state.
    const WorldSnapshot snap = world.snapshot();
    routes_from_snapshot(s, snap);
    s.sim = std::move(world);
    VESK_ASSERT(s.terrain != nullptr, "terrain загружен в --shot");

    s.sky_time = sky_time(snap.tick, false, s.time_of_day, s.time_scale);
    s.sun = sun_direction(s.sky_time, s.start_longitude);
    // The staged views may have moved the focus, so the ground height is refreshed before the sky
    // camera, the globe and the eye position use it.
    s.update_camera_ground();
    if (const auto aim = env::get("VESK_SKYCAM")) aim_sky_camera(s.camera, sky_aim(*aim));
    globe_update(s);
    const SkyBodies bodies = shot_sky_bodies(s);
    for (const std::string& line : sky_report(s.sky_time, bodies, s.camera)) write_stderr_line(line);
    update_shot_renderers(s, snap, bodies);
    return snap;
}

namespace {

Result<void> run_world_shot(AppState& s, const std::string& path) {
    const uint32_t h = s.gpu.config.height;
    const WorldSnapshot snap = stage_world_shot(s, 0);
    auto target = ShotTarget::create(s.gpu.device, "cap", s.gpu.config.width, h, s.gpu.config.format);
    if (!target) return std::unexpected(target.error());
    // The result is held rather than returned at once, so that the target is released after a
    // failed render too.
    Result<void> result = render_world(s, snap, *target, path);
    target->release(s.gpu.device);
    return result;
}

}  // namespace

Result<void> run_shot(AppState& s, const std::string& path) {
    std::optional<MenuShot> menu;
    if (const auto value = env::get("VESK_MENU")) menu = set_menu_shot_state(s, *value);
    if (auto size = shot_size_from_env())
        if (s.gpu.resize(size->first, size->second)) s.rebuild_blit_bind_group();
    if (menu) return run_menu_shot(s, *menu, path);
    return run_world_shot(s, path);
}

}  // namespace vesk::app

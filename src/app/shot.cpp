/*
 * Renders one picture of a freshly started world into an off-screen texture and saves it to a
 * path. Environment switches set the size and camera, then the simulation gives one snapshot that
 * the updates and frames all share. Warm-up frames run first, so work finished by background
 * workers can reach the renderers, and a last frame is recorded and captured. The order matters:
 * the camera must be final before the detail window, deposits, ground and sky are worked out from
 * it.
 */
#include "app/shot.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/object_frame.h"
#include "app/playing_start.h"
#include "app/sky_ground.h"
#include "app/world_config.h"
#include "app/world_renderers.h"
#include "core/env.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/run_report.h"
#include "core/numeric.h"
#include "planet_lod/detail_window.h"

namespace vesk::app {
namespace {

constexpr uint64_t SHOT_CACHE_BYTES = 134'217'728;

// The casts to unsigned char are needed because isspace is undefined for negative char values. The
// result is a view into the argument's text and lives no longer than it.
std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Unset, unreadable and larger than 32 bits all give nullopt, so a caller treats a bad value like
// a missing one.
std::optional<uint32_t> env_u32(std::string_view name) {
    auto v = env::get(name);
    if (!v) return std::nullopt;
    auto n = parse_u64(*v);
    if (!n || *n > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

// Scene staging of the shot switches (demo units, trajectories, gate and building views) runs
// here once those scenes exist.
void stage_scene(AppState&, Simulation&) {}
// Globe, sky and object renderer updates of the shot, as in a playing frame; the other
// renderers join here as they are built. The building list is rebuilt before the structures
// and the shadow casters read it.
void update_shot_renderers(AppState& s, const WorldSnapshot& snap) {
    globe_update(s);
    // A pose camera has its own eye point; otherwise the eye is taken straight above the focus, at
    // camera distance over the camera ground.
    const DVec3 eye = s.camera.is_pose() ? s.camera.eye() : s.camera.focus * (R + s.camera.ground + s.camera.distance);
    const double moon_scale = number_text::env_f64("VESK_MOONBIG").value_or(1.0);
    // NaN would pass through the min and max limits in sky_bodies and end up in the moon radii, so
    // it is replaced by 1 here.
    sky_update(s, sky_bodies(s.sky_time, eye, s.camera.focus, s.camera.ground, s.start_longitude, s.sun,
                             std::isnan(moon_scale) ? 1.0 : moon_scale));
    unit_uniforms_step(s);
    walkable_surfaces_step(s);
    units_step(s, snap, snap.normal, snap.heading);
    hoppers_step(s, snap);
    s.build_entity_lists(snap);
    structures_step(s);
    s.update_shadows_and_lamps(snap, snap.normal);
    night_lamps_update(s);
    overlay_update(s);
}
// The warm-up's per-frame globe, unit, rock and obstacle updates: the globe takes a finished
// cap from its worker here.
void warm_renderers(AppState& s, const WorldSnapshot& snap) {
    // The sky, hoppers, structures and lamps are not updated again: the snapshot and sky time stay
    // fixed, so the values from update_shot_renderers still hold.
    globe_update(s);
    unit_uniforms_step(s);
    walkable_surfaces_step(s);
    units_step(s, snap, snap.normal, snap.heading);
}
// The interface layer: an empty canvas and the HUD readouts.
void shot_interface(AppState&, float) {}

// Hands the window to the globe's detail texture and globals (the globe renderer holds them).
void shot_take_detail_window(AppState& s, const planet_lod::DetailWindow& w) { globe_take_detail_window(s, w); }

// The detail window built at once around the focus, with a private 128 MiB page cache.
void shot_detail_window(AppState& s, uint32_t height) {
    const double f = s.camera.fov;
    const double m = std::min(f, 0.4537856);
    // Eases the field of view from the capped value at 18 km to the camera's own at 50 km; at 34
    // km t is 0.5 and the result lies halfway.
    const double t = std::clamp((s.camera.distance - 18000.0) / 32000.0, 0.0, 1.0);
    const double fov = m + (f - m) * t * t * (3.0 - 2.0 * t);
    // Ground metres covered by one pixel, at least 1. With the capped value 0.4537856, a distance
    // of 10000 m and 1080 rows this is about 4617 / 1080 = 4.28 m.
    const double px = std::max(2.0 * s.camera.distance * std::tan(fov / 2.0) / std::max<double>(height, 1.0), 1.0);
    TileCache cache = TileCache::create(SHOT_CACHE_BYTES);
    const auto t0 = std::chrono::steady_clock::now();
    const planet_lod::DetailWindow w = planet_lod::build_detail_window(*s.pack, cache, s.camera.focus, px);
    auto& lg = log::target("vesk");
    if (lg.should_log(spdlog::level::info))
        lg.info("детальное окно (--shot): px {} м за {:.2f} с", shortest(px),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    shot_take_detail_window(s, w);
}

}  // namespace

// Both edges must be given and reach MIN_SHOT_EDGE; one bad value drops the pair and the current
// surface size stays.
std::optional<std::pair<uint32_t, uint32_t>> shot_size_from_env() {
    auto w = env_u32("VESK_SHOTW");
    auto h = env_u32("VESK_SHOTH");
    if (!w || !h || *w < MIN_SHOT_EDGE || *h < MIN_SHOT_EDGE) return std::nullopt;
    return std::pair{*w, *h};
}

// Pieces that do not parse are skipped and only the final count is checked: "10,x,20" gives 10 and
// 20, while "10" and "1,2,3" give nothing.
std::optional<std::pair<double, double>> two_numbers(std::string_view list) {
    std::vector<double> numbers;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string_view piece = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (auto v = parse_finite(trim_ascii(piece))) numbers.push_back(*v);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (numbers.size() != 2) return std::nullopt;
    return std::pair{numbers[0], numbers[1]};
}

// Moves along the tangent plane and projects back onto the unit sphere, with metres divided by R.
// For a focus of (0, 0, 1) east is +X and north is +Y. Near the poles the X axis replaces Y as
// reference to keep the cross product from vanishing, so the two directions are no longer true
// east and north there.
DVec3 panned_focus(const DVec3& f, double east, double north) {
    const DVec3 axis = std::abs(f.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    const DVec3 e = glm::normalize(glm::cross(axis, f));
    const DVec3 n = glm::cross(f, e);
    return glm::normalize(f + (east / R) * e + (north / R) * n);
}

Result<void> run_shot(AppState& s, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    if (auto size = shot_size_from_env())
        if (s.gpu.resize(size->first, size->second)) s.rebuild_blit_bind_group();
    // Read after the resize, so the texture and the capture use the size actually in force.
    const uint32_t w = s.gpu.config.width, h = s.gpu.config.height;
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1u));

    s.start_world(false);
    s.playing = true;
    // Set together with the target distance so that no gap is left for the camera to close.
    if (auto alt = env::get("VESK_ALT"))
        if (auto d = parse_finite(*alt)) s.camera.distance = s.camera.target_distance = *d;
    if (auto focus = env::get("VESK_FOCUS"))
        if (auto ll = two_numbers(*focus)) {
            // Longitude comes first, then latitude, both in degrees: "90,0" gives the direction
            // (1, 0, 0).
            const double lon = ll->first * std::numbers::pi / 180.0, lat = ll->second * std::numbers::pi / 180.0;
            s.camera.focus = DVec3(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
        }
    // Applied after VESK_FOCUS because the pan is relative to the focus.
    if (auto pan = env::get("VESK_PAN"))
        if (auto en = two_numbers(*pan)) s.camera.focus = panned_focus(s.camera.focus, en->first, en->second);

    if (s.pack_terrain && s.pack && !env::flag("VESK_NOWIN")) shot_detail_window(s, h);

    VESK_ASSERT(s.sim.has_value(), "sim доступна в режиме --shot");
    // The simulation is moved out while it is staged, so s.sim is empty until it is moved back
    // below.
    Simulation world = std::move(*s.sim);
    s.sim.reset();
    stage_scene(s, world);
    world.regen_deposits(s.camera.focus, regen_radius(s.camera.distance));
    s.frame_deposits = world.deposits;
    s.deposits_version = world.deposits_version;
    const WorldSnapshot snap = world.snapshot();
    s.sim = std::move(world);
    VESK_ASSERT(s.terrain != nullptr, "terrain загружен в --shot");

    s.sky_time = sky_time(snap.tick, false, s.time_of_day, s.time_scale);
    s.sun = sun_direction(s.sky_time, s.start_longitude);
    // Must come before the renderer updates, which use the camera ground for the eye height and
    // the sky's fade.
    s.update_camera_ground();
    update_shot_renderers(s, snap);
    (void)aspect;

    gpu::TextureDesc desc;
    desc.label = "cap";
    desc.size = {w, h, 1};
    desc.format = s.gpu.config.format;
    // Rendered into by the main pass and then copied from by the capture, hence both usages.
    desc.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::RenderAttachment;
    auto cap = s.gpu.device.create_texture(desc);
    if (!cap) return std::unexpected(cap.error());
    auto view = s.gpu.device.create_view(*cap);
    if (!view) {
        s.gpu.device.release(*cap);
        return std::unexpected(view.error());
    }
    auto record_main = [&](gpu::CommandEncoder& enc) {
        s.record_shadow_passes(enc);
        // With multisampling the pass draws into the shared multisampled target and the shot's
        // view receives the resolved picture; otherwise it draws into the view directly.
        if (s.gpu.sample_count > 1) s.main_pass(enc, s.gpu.msaa_target.view, *view);
        else s.main_pass(enc, *view, gpu::TextureView{});
    };

    // From here on errors are kept in result instead of being returned at once, so the view and
    // texture below are released on each path.
    Result<void> result{};
    const auto warm_start = Clock::now();
    for (int i = 0; i < SHOT_WARMUP_FRAMES && result; ++i) {
        const auto frame_start = Clock::now();
        warm_renderers(s, snap);
        auto enc = s.gpu.device.create_command_encoder("warm");
        record_main(enc);
        auto commands = enc.finish();
        if (!commands) result = std::unexpected(commands.error());
        else if (auto r = s.gpu.queue.submit(*commands); !r) result = r;
        // Waits for the GPU in each frame, so the recorded time includes the drawing and not just
        // the submission.
        s.gpu.device.poll_wait();
        run_report::record_frame(std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count());
    }
    // The floor keeps the frame rate below from dividing by zero.
    const double warm_secs = std::max(std::chrono::duration<double>(Clock::now() - warm_start).count(), 0.000001);
    shot_interface(s, static_cast<float>(SHOT_WARMUP_FRAMES / warm_secs));
    if (result) {
        auto enc = s.gpu.device.create_command_encoder("cap-enc");
        record_main(enc);
        auto commands = enc.finish();
        if (!commands) result = std::unexpected(commands.error());
        else if (auto r = s.gpu.queue.submit(*commands); !r) result = r;
    }
    // Runs only if the warm-up and the last frame were submitted without error, so a failed shot
    // does not reach the capture.
    if (result) result = s.capture_screenshot(*cap, w, h, s.gpu.config.format, path);
    s.gpu.device.release(*view);
    s.gpu.device.release(*cap);
    return result;
}

}  // namespace vesk::app

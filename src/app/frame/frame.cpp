// The frame: the one function the event loop runs per redraw. Its steps run in a fixed order;
// steps 1 to 6 in every frame, 7 to 19 only while a game runs. Steps that later parts of the
// game fill are named here and do nothing yet.

#include <cstdio>

#include "app/app_state.h"
#include "app/frame/frame_notices.h"
#include "app/frame/control_frame.h"
#include "app/gates/gate_frame.h"
#include "app/gates/hop_demo_frame.h"
#include "app/gates/hop_net_frame.h"
#include "app/frame/hud_step.h"
#include "app/frame/ingame_shot.h"
#include "app/remote/llm_sides.h"
#include "app/gates/llm_test_driver.h"
#include "app/frame/menu_frame.h"
#include "app/gates/menutest_frame.h"
#include "app/remote/net_frame.h"
#include "app/interface/overlay_screens.h"
#include "app/interface/ui_actions_menus.h"
#include "core/clock.h"
#include "core/env.h"
#include "core/log.h"
#include "core/run_report.h"
#include "sim_thread/sim_thread.h"
#include "simulation/step_phase.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

// Step 5: first group of scripted drivers (bus tests, save test, spectator director,
// workshop, perf/shadow-zoom/march, gate stand, map test, first-person or pan test).
void first_drivers(AppState& s, float dt) { app::first_gate_block(s, dt); }
// Step 6: the network lobby while no game runs.
void lobby_step(AppState& s) { app::menu_net_frame(s); }
// Step 8: the hopper demo driver, the outside commanders, areas of interest and visibility.
void commanders_and_visibility(AppState& s, const WorldSnapshot& snap) {
    app::hop_demo_frame_step(s, snap);
    app::llm_frame_observations(s, snap);
    app::drain_llm_batches(s, snap);
    app::command_ports_frame(s, &snap);
}
// Step 9: second group of drivers, the match verdict and the network match step.
void second_drivers_and_match(AppState& s, const WorldSnapshot& snap, float dt) {
    app::second_gate_block(s, snap, dt);
    app::match_live_shots_step(s, snap);
    app::match_frame_step(s, snap);
}
// Step 10: first-person and cockpit control, camera follow, order lines and selection frame.
void control_and_follow(AppState& s, const WorldSnapshot& snap, float dt) { app::control_frame(s, snap, dt); }
// Step 14: HUD readouts, then the strategic HUD with its projections, or the first-person or
// cockpit overlay with the status message.
void hud_and_projections(AppState& s, const WorldSnapshot& snap, float dt) { app::hud_step(s, snap, dt); }
// Step 15: banners, autosave, the notice line and the unit card.
// The match-end screen is one of the banners.
void notices_and_autosave(AppState& s, const WorldSnapshot& snap, float dt, Instant now) {
    app::frame_notices(s, snap, dt, now);
}
// Step 16: third group of drivers.
void third_drivers(AppState& s, const WorldSnapshot& snap, float dt) { app::third_gate_block(s, snap, dt); }
// Step 18: the in-game screenshot when one is due.
void ingame_screenshot(AppState& s, Instant now) { app::ingame_screenshot_step(s, now); }

bool fps_log_enabled() { return env::flag_once("VESK_FPSLOG"); }

// Step 3: once a second, the FPSLOG line. Without a world there is nothing to report.
void fpslog_step(AppState& s, Instant now) {
    if (!fps_log_enabled()) return;
    s.fpslog_frames += 1;
    const float secs = app::seconds_between(s.fpslog_since, now);
    if (secs < 1.0f) return;
    if (auto snap = s.sim_snapshot()) {
        app::SimFigures sim;
        sim.tps = s.sim_thread ? s.sim_thread->tps() : 0.0f;
        sim.snapshot_ms = s.sim_thread ? s.sim_thread->snapshot_ms() : 0.0f;
        sim.step_ms = snap->timings_ms[TIMING_STEP_TOTAL];
        sim.step_max_ms = snap->timings_ms[TIMING_STEP_PEAK];
        sim.roles_ms = snap->timings_ms[TIMING_ROLES];
        sim.ai_ms = snap->timings_ms[TIMING_AI];
        const std::string line = app::fpslog_line(s.camera.distance, static_cast<float>(s.fpslog_frames) / secs, sim);
        std::fputs(line.c_str(), stderr);
    }
    s.fpslog_frames = 0;
    s.fpslog_since = now;
}

// Step 19: laps merged, frames counted, once a second the FPS and FRAMEPROF lines.
void statistics(AppState& s, const WorldSnapshot& snap) {
    if (s.frame_prof) app::merge_laps(s.lap_totals, s.frame_laps);
    s.stat_frames += 1;
    const Instant now = Clock::now();
    const float secs = app::seconds_between(s.stat_since, now);
    if (secs < 1.0f) return;
    const uint32_t n = std::max(s.stat_frames, 1u);
    const float fps = static_cast<float>(s.stat_frames) / secs;
    auto& lg = log::target("vesk");
    if (lg.should_log(log::Level::info))
        lg.info("{}", app::fps_line(fps, s.stage_ms, n, s.camera.distance, snap.alive[0], snap.alive[1]));
    if (s.frame_prof)
        if (auto line = app::frameprof_line(s.lap_totals, n, fps)) std::fputs(line->c_str(), stderr);
    s.stage_ms.fill(0.0f);
    s.stat_frames = 0;
    s.stat_since = now;
}

// Step 11: the window image; an outdated or lost surface is configured once more.
std::optional<gpu::SurfaceTexture> acquire(AppState& s) {
    const Instant t0 = Clock::now();
    auto image = s.gpu.surface.current_texture();
    if (!image) {
        if (!s.gpu.surface.configure(s.gpu.device, s.gpu.config)) return std::nullopt;
        image = s.gpu.surface.current_texture();
        if (!image) return std::nullopt;
    }
    s.stage_ms[app::STAGE_ACQUIRE] += app::ms_between(t0, Clock::now());
    return *image;
}

}  // namespace

void AppState::frame() {
    const Instant now = Clock::now();
    run_report::record_frame(app::ms_between(frame_clock, now));
    const float dt = start_frame_clock(*this, now);
    fpslog_step(*this, now);
    app::ui_frame_start(*this, dt);
    app::show_save_results(*this);
    first_drivers(*this, dt);
    if (!playing) {
        lobby_step(*this);
        app::llm_picker_tick(*this, now);
        bus_exec();
        if (!playing) {
            menu_time += dt;
            app::llm_test_menu_step(*this, dt);
            app::menu_frame(*this);
            app::menutest_frame_step(*this);
            return;
        }
    }
    app::llm_test_playing_step(*this, dt);
    playing_frame(now, dt);
}

bool AppState::playing_frame(Instant now, float dt) {
    frame_laps.clear();
    const std::shared_ptr<const WorldSnapshot> snap = playing_frame_start(dt);
    if (!snap) return false;
    commanders_and_visibility(*this, *snap);
    second_drivers_and_match(*this, *snap, dt);
    if (auto line = interpolation.frame_step(snap->tick, snap->normal, snap->heading, snap->state, now))
        std::fputs(line->c_str(), stderr);
    control_and_follow(*this, *snap, dt);

    auto image = acquire(*this);
    if (!image) return false;
    const Instant draw_start = Clock::now();
    update_renderers(*snap, dt);
    hud_and_projections(*this, *snap, dt);
    notices_and_autosave(*this, *snap, dt, now);
    third_drivers(*this, *snap, dt);

    // Step 17: the canvas uploaded, then one encoder, one submission, one present.
    ui.upload(gpu.queue);
    auto view = surface_view_for(image->texture);
    if (!view) {
        log::target("vesk").error("surface view: {}", view.error().to_string());
        return false;
    }
    auto encoder = gpu.device.create_command_encoder("enc");
    record_frame_passes(encoder, *view);
    if (auto commands = encoder.finish(); !commands) {
        log::target("vesk").error("{}", commands.error().to_string());
    } else if (auto submitted = gpu.queue.submit(*commands); !submitted) {
        log::target("vesk").error("{}", submitted.error().to_string());
    }
    const Instant present_start = Clock::now();
    stage_ms[app::STAGE_DRAW] += app::ms_between(draw_start, present_start);
    gpu.surface.present();
    stage_ms[app::STAGE_PRESENT] += app::ms_between(present_start, Clock::now());

    ingame_screenshot(*this, now);
    statistics(*this, *snap);
    return true;
}

}  // namespace vesk

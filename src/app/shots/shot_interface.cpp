/*
 * Fills the UI canvas and the number readouts for one captured frame. shot_interface settles the
 * scale first, then draws either the cockpit or the game HUD when a scene is staged, and updates
 * the digits last with the camera's values and the measured rate. The staged value also decides
 * whether the digits show and how far down they start.
 */
#include "app/shots/shot_interface.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/hud/hud_handover.h"
#include "app/shots/shot_switches.h"
#include "app/shots/shot_ui_scenes.h"
#include "core/env.h"
#include "core/number_text.h"
#include "hud/game_hud.h"
#include "menu/cockpit.h"
#include "menu/hopper_help.h"
#include "menu/status_box.h"
#include "core/log.h"
#include "geo/sphere.h"

namespace vesk::app {
namespace {

// A loop of 60 frames timed at 0 s is reported as 60 / 0.000001 = 60,000,000 instead of infinity.
constexpr double MIN_WARMUP_SECONDS = 0.000001;
constexpr std::string_view STAGED_TOAST = "СЛИШКОМ КРУТО";

}  // namespace

float shot_fps(int frames, double seconds) {
    return static_cast<float>(static_cast<double>(frames) / std::max(seconds, MIN_WARMUP_SECONDS));
}

HudReadings shot_hud_readings(uint32_t width, uint32_t height, float fps, const Camera& camera, float ui_scale,
                              float bottom) {
    HudReadings r;
    r.width = width;
    r.height = height;
    r.fps = fps;
    r.average_fps = fps;
    r.altitude_m = camera.distance;
    const DVec3 f = camera.focus;
    r.longitude_deg = longitude_deg_of(f);
    r.latitude_deg = latitude_deg_of(f);
    r.ui_scale = ui_scale;
    // The lower edge handed in becomes the line where the readouts begin.
    r.top = bottom;
    return r;
}

void shot_interface(AppState& s, const WorldSnapshot& snap, float fps) {
    const uint32_t w = s.gpu.config.width, h = s.gpu.config.height;
    const std::optional<std::string> staged = env::get("VESK_UITEST");
    s.ui.begin(w, h);
    // VESK_UISCALE counts only for a staged scene; otherwise the platform's scale is used, and
    // shot_ui_scale clamps either one.
    const float scale = shot_ui_scale(staged ? env::get("VESK_UISCALE") : std::nullopt, s.platform.ui_scale());
    s.ui.ui_scale = scale;
    bool digits_shown = true;
    float top = 0.0f;
    if (staged) {
        const UiTest test = ui_test(*staged);
        // The staged HUD is expanded unless asked otherwise.
        s.ui.hud_collapsed = env::flag("VESK_HUDCOLLAPSED");
        if (test.catalogue) s.ui.catalogue_open = true;
        // The digits are drawn apart from the canvas, so they must be hidden here when the HUD is
        // collapsed or the cockpit takes its place.
        digits_shown = !s.ui.hud_collapsed && test.scene != UiScene::Hopper;
        top = staged_readouts_top(w, h, scale);
        if (test.scene == UiScene::Hopper) {
            menu::draw_hopper_cockpit(s.ui, w, h, sample_cockpit(large_ui(scale)));
            if (env::flag("VESK_HOPHELP")) {
                const auto scroll = number_text::env_f32("VESK_HOPHELPSCROLL");
                menu::draw_hopper_help(s.ui, w, h, large_ui(scale), scroll && !std::isnan(*scroll) ? *scroll : 0.0f);
            }
        } else {
            // The panel and figures are samples, but the pins and labels are replaced below by
            // ones projected from the snapshot, so they match the world in the picture.
            hud::HudInputs in = sample_hud_inputs(w, h);
            in.panel = sample_panel(test.scene);
            in.has_selection = true;
            HudProjections proj;
            proj.headquarters = s.project_entity_markers(snap);
            proj.eta = s.project_overlays(snap);
            const hud::ScreenMarkers projected = screen_markers(proj);
            in.markers.pins = projected.pins;
            in.markers.labels = projected.labels;
            hud::draw_game_hud(s.ui, w, h, in);
            menu::draw_toast(s.ui, w, h, STAGED_TOAST, false);
        }
    }
    // The readouts are optional; the canvas is already complete here, and a failed update is only
    // logged, so the shot goes on.
    if (!s.hud_digits) return;
    s.hud_digits->visible = digits_shown;
    if (auto r = s.hud_digits->update(s.gpu.queue, shot_hud_readings(w, h, fps, s.camera, scale, top)); !r)
        log::target("vesk").error("hud digits: {}", r.error().to_string());
}

}  // namespace vesk::app

/*
 * Turns the state and the world snapshot into what the HUD draws, one path per kind of view.
 * hud_step first refreshes or empties the digit readouts, then a strategic frame projects its
 * markers and returns, while other views start the canvas, draw the cockpit or view overlay and
 * put the status message last. hud_readings and cockpit_inputs only read the state and hand back
 * plain records; the drawing calls write the status timer and the help list's scroll limit.
 */
#include "app/frame/hud_step.h"

#include <algorithm>
#include <cmath>

#include "app/frame/control_frame.h"
#include "app/hud/hud_handover.h"
#include "app/hud/hud_projections.h"
#include "app/interface/overlay_screens.h"
#include "app/hud/projections.h"
#include "core/log.h"
#include "geo/ground_frame.h"
#include "menu/hopper_help.h"
#include "menu/shapes.h"
#include "menu/status_box.h"
#include "geo/sphere.h"

namespace vesk::app {
namespace {


// 1 for the code 1, −1 for 255, 0 otherwise.
int8_t held_direction(uint8_t code) { return code == 1 ? 1 : code == 255 ? -1 : 0; }

// The compass angle of the heading on the hopper's local tangent axes, in 0..360.
float compass_heading(const SnapshotHopper& h) {
    const TangentBasis tb = tangent_basis(h.normal);
    // East over north makes north 0 and east 90; due west comes out as −90 and is lifted to 270
    // below.
    double deg = std::atan2(dot(h.heading, tb.east), dot(h.heading, tb.north)) * DEG_PER_RAD;
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) deg += 360.0;
    return static_cast<float>(deg);
}

// The nearest operational landing pad of the side: smallest ground distance, first on ties.
std::optional<menu::PadFix> nearest_pad(const std::vector<Building>& buildings, const SnapshotHopper& h) {
    std::optional<menu::PadFix> best;
    for (const Building& b : buildings) {
        // A pad that is unfinished or belongs to another faction is passed over, so the result can
        // be empty although pads exist.
        if (b.kind != BuildingKind::LandingPad || !b.state.is_operational() || b.faction != h.faction) continue;
        const geo::BearingDistance bd = geo::bearing_and_distance(h.normal, b.normal, h.heading);
        if (!best || bd.distance_m < best->distance) best = menu::PadFix{bd.bearing_deg, bd.distance_m};
    }
    return best;
}

void draw_status_message(AppState& s, float dt) {
    // Read before the ageing call, so a message whose time runs out in this frame is still drawn
    // once more.
    const bool shown = s.status_timer > 0.0f;
    age_status_in_hud(s, dt);
    if (shown) menu::draw_toast(s.ui, s.gpu.config.width, s.gpu.config.height, s.status_message, true);
}

void cockpit_overlay(AppState& s, const WorldSnapshot& snap) {
    const uint32_t W = s.gpu.config.width, H = s.gpu.config.height;
    if (const auto in = cockpit_inputs(s, snap)) menu::draw_hopper_cockpit(s.ui, W, H, *in);
    // The help list is drawn even when there is no hopper to show instruments for; the returned
    // limit is kept in the state for scrolling.
    if (s.help_list_open) s.list_scroll_max = menu::draw_hopper_help(s.ui, W, H, s.ui.touch_layout, s.list_scroll);
}

}  // namespace

HudReadings hud_readings(const AppState& s) {
    HudReadings r;
    r.width = s.gpu.config.width;
    r.height = s.gpu.config.height;
    r.fps = s.fps_window.fps_now;
    r.average_fps = s.fps_window.fps_avg;
    r.altitude_m = s.camera.distance;
    const DVec3 f = s.camera.focus;
    r.longitude_deg = longitude_deg_of(f);
    r.latitude_deg = latitude_deg_of(f);
    r.ui_scale = s.ui.ui_scale;
    // Uses the size and scale stored just above, so those fields must be filled first.
    r.top = readouts_top_offset(static_cast<float>(r.width), static_cast<float>(r.height), r.ui_scale,
                                s.ui.hud_collapsed);
    return r;
}

std::optional<menu::CockpitInputs> cockpit_inputs(const AppState& s, const WorldSnapshot& snap) {
    const auto h = std::ranges::find_if(snap.hoppers, [](const SnapshotHopper& x) { return x.faction == 0; });
    if (h == snap.hoppers.end()) return std::nullopt;
    menu::CockpitInputs in;
    in.altitude = static_cast<float>(h->alt_m);
    in.speed = h->speed;
    in.climb = h->climb;
    in.heading = compass_heading(*h);
    // Clamped to 0..1, so an overfull tank reads as full: half the full mass gives 0.5, 1.2 times
    // gives 1.
    in.fuel = std::min(1.0f, std::max(0.0f, h->fuel_kg / HOPPER_FULL_TANK_KG));
    in.throttle = h->throttle;
    in.rcs = h->rcs;
    in.pitch = h->pitch;
    in.pad = nearest_pad(s.frame_buildings, *h);
    in.auto_horizon = s.cockpit && s.cockpit_session.auto_trim;
    in.touch_layout = s.ui.touch_layout;
    if (const auto stick = move_stick_pixels(s)) in.stick = std::pair{stick->start, stick->now};
    std::vector<glm::vec2> touches;
    for (const TouchPoint& t : s.touch.track.held_touches) touches.push_back(t.pos);
    const auto [rcs_code, roll_code] = menu::cockpit_touch_buttons(s.gpu.config.width, s.gpu.config.height, touches);
    // Set only while a finger is down. Fingers that hold no button give the pair 0, 0, which stays
    // distinct from no touch at all.
    if (!touches.empty()) in.hold = std::pair{held_direction(rcs_code), held_direction(roll_code)};
    const auto view = static_cast<uint8_t>(s.cockpit_session.view);
    // Views 1 to 4 pass through while in the cockpit; any other value, or being outside it, gives
    // 0.
    in.view = s.cockpit && view >= 1 && view <= 4 ? view : 0;
    return in;
}

void hud_step(AppState& s, const WorldSnapshot& snap, float dt) {
    if (s.hud_digits) {
        if (s.strategic_view()) {
            if (auto r = s.hud_digits->update(s.gpu.queue, hud_readings(s)); !r)
                log::target("vesk").error("hud digits: {}", r.error().to_string());
        } else {
            // Without this the numbers of the last strategic frame would stay in the list after
            // the view changes.
            s.hud_digits->rects.clear();
            s.hud_digits->drawn = 0;
        }
    }
    if (s.strategic_view()) {
        HudProjections proj;
        proj.selection = selection_marker_of(s);
        proj.power = power_markers(s);
        proj.headquarters = s.project_entity_markers(snap);
        proj.eta = s.project_overlays(snap);
        draw_strategic_hud(s, snap, proj);
        return;
    }
    // The canvas is begun before the overlays add to it; the strategic path has already returned
    // and does not come here.
    s.ui.begin(s.gpu.config.width, s.gpu.config.height);
    if (s.cockpit) cockpit_overlay(s, snap);
    else draw_view_overlays(s, snap);
    draw_status_message(s, dt);
}

}  // namespace vesk::app

/*
 * Runs the view control and then refreshes what the strategic view draws from the snapshot:
 * followed focus, order lines and selection frame. The results stay in AppState for later steps of
 * the frame, except the focus, which is queued as a command.
 */
#include "app/frame/control_frame.h"

#include "app/controls/view_control.h"
#include "app/state/order_lines.h"
#include "llm_link/commander.h"

#include <algorithm>
#include <span>

namespace vesk::app {

std::optional<uint8_t> shown_order_side(const AppState& s) {
    const bool llm_side0 = s.llm_side_records[0] && s.llm_side_records[0]->side == 0;
    return order_line_side(s.ai_vs_ai_observer, llm_side0, s.match_flag ? s.own_side : 0);
}

void follow_selection(AppState& s, const WorldSnapshot& snap) {
    if (!s.follow_mode || s.view_mode != ViewMode::Strategic) return;
    // Zooming out past the range switches follow off for good; zooming back in does not resume it.
    if (s.camera.distance > FOLLOW_RANGE_M) {
        s.follow_mode = false;
        return;
    }
    // Interpolated positions when they cover the snapshot's units, else the snapshot's own.
    std::span<const DVec3> positions = snap.normal;
    // The sizes must be equal because follow_focus matches positions to selected and state by
    // index.
    if (!s.no_interp && s.interpolation.positions.size() == snap.normal.size())
        positions = s.interpolation.positions;
    if (auto focus = follow_focus(positions, snap.selected, snap.state))
        s.bus.push(cmd::CameraFocus{*focus}, CommandOrigin::system());
}

void refresh_order_lines(AppState& s, const WorldSnapshot& snap) {
    s.order_lines = build_order_lines(snap, shown_order_side(s));
    // The renderer updates rebuild the routes later in the frame, so this copy is a frame old.
    s.rally_lines = s.rally_routes;
}

void refresh_selection_frame(AppState& s) {
    const PointerTrack& track = s.touch.track;
    // A mouse drag wins over a touch rectangle when both are pending.
    if (s.drag.frame_pending) {
        s.selection_frame = normalised_frame(s.drag.frame_start, s.drag.frame_current);
        s.selection_frame_shown = true;
    } else if (track.rect_pending) {
        s.selection_frame = normalised_frame(track.rect_from, track.rect_to);
        s.selection_frame_shown = true;
    } else {
        s.selection_frame_shown = false;
    }
}

namespace {

void age_status(AppState& s, float dt) {
    if (s.status_timer > 0.0f) s.status_timer = std::max(s.status_timer - dt, 0.0f);
}

}  // namespace

void age_status_in_hud(AppState& s, float dt) {
    // This test and its opposite below let just one of the two calls age the message, so calling
    // both in a frame does not count dt twice.
    if (!s.strategic_view()) age_status(s, dt);
}

void age_status_in_notices(AppState& s, float dt) {
    if (s.strategic_view()) age_status(s, dt);
}

void control_frame(AppState& s, const WorldSnapshot& snap, float dt) {
    // Comes first because it can end a flight back and restore the strategic view, which
    // follow_selection checks in the same frame.
    first_person_frame(s, snap, dt);
    cockpit_frame(s, snap, dt);
    follow_selection(s, snap);
    refresh_order_lines(s, snap);
    refresh_selection_frame(s);
    s.update_site_grid(s.surface_aspect());
}

}  // namespace vesk::app

/*
 * Turns the app state and a snapshot into what the HUD draws. hud_inputs() calls side_summary()
 * once for each side and adds the toggle states, and screen_markers() translates the projected
 * markers into the HUD's own types. draw_strategic_hud() joins both with the info panel and passes
 * them to the drawing call; the snapshot is only read.
 */
#include "app/hud/hud_handover.h"

#include <limits>
#include <optional>

#include "app/hud/side_labels.h"
#include "app/state/match_link.h"
#include "bars/bar_renderer.h"
#include "bubbles/bubble_renderer.h"
#include "core/min_max.h"

namespace vesk::app {

namespace {

// The largest camera distance at which following is offered, the limit itself included.
constexpr double FOLLOW_MAX_DISTANCE_M = 600.0;

}  // namespace

hud::SideSummary side_summary(const WorldSnapshot& snap, uint8_t side, std::string name) {
    float feed_a = 0.0f;
    float store = 0.0f;
    float feed_b = 0.0f;
    for (const SnapshotBuilding& b : snap.buildings) {
        if (side_index(b.faction) != side_index(side) || !b.state.is_operational()) continue;
        if (b.kind != BuildingKind::MainBase && b.kind != BuildingKind::Warehouse) continue;
        // Clamped per building, so amounts of -5 and 100 give 100 and not 95.
        feed_a += std::max(b.feed_a, 0.0f);
        store += std::max(b.store, 0.0f);
        feed_b += std::max(b.feed_b, 0.0f);
    }
    const SnapshotSide& s = snap.sides[side_index(side)];
    hud::SideSummary out;
    out.name = std::move(name);
    out.energy = s.resources.energy;
    // The larger of the two figures, not their sum: 300 in the stores and 250 in the side's
    // resources show as 300.
    out.metal = std::max(feed_a, s.resources.metal);
    out.regolith = std::max(store, s.resources.regolith);
    out.water = std::max(feed_b, s.resources.water);
    out.power_balance = s.power_balance;
    // Capped before the narrowing cast, since a larger count would wrap around to a small number.
    out.units = static_cast<uint32_t>(std::min<uint64_t>(snap.alive[side_index(side)], std::numeric_limits<uint32_t>::max()));
    return out;
}

hud::HudInputs hud_inputs(const AppState& s, const WorldSnapshot& snap) {
    // Outside a match the player is side 0.
    const uint8_t own = s.match_flag ? s.own_side : 0;
    const uint8_t other = side_index(own) == 0 ? 1 : 0;
    SideLabels names = side_labels(s);
    hud::HudInputs in;
    in.player = side_summary(snap, own, std::move(names.own));
    in.opponent = side_summary(snap, other, std::move(names.other));
    // The ping and the refused first person belong to a network match, not to the local
    // match switch.
    in.network_match = match_feed_open(s);
    if (in.network_match)
        if (const std::optional<uint32_t> rtt = match_rtt_ms(s)) in.ping_ms = *rtt;
    // 0 is off, 1 is on and 2 is unavailable. Beyond the limit the state is 2 even if follow_mode
    // is still set.
    in.follow_state = s.camera.distance <= FOLLOW_MAX_DISTANCE_M ? (s.follow_mode ? 1 : 0) : 2;
    in.first_person_state = in.network_match || snap.alive[side_index(own)] == 0 ? 2 : 0;
    // A missing renderer counts as shown; only an existing, hidden one turns the toggle off. The
    // bars follow the same rule.
    in.bubbles_shown = !(s.bubble_renderer && s.bubble_renderer->scene.hidden);
    in.bars_shown = !(s.bar_renderer && s.bar_renderer->hidden);
    in.has_selection = s.selected_building || s.selected_deposit || snap.selected_count > 0;
    return in;
}

hud::ScreenMarkers screen_markers(const HudProjections& proj) {
    hud::ScreenMarkers out;
    const SelectionMarker& sel = proj.selection;
    // Without a selection the reticle keeps its default value.
    if (sel.present)
        out.reticle = {1, sel.pixel.x, sel.pixel.y, sel.radius_px, {sel.colour.r, sel.colour.g, sel.colour.b, sel.colour.a}};
    out.crosses.reserve(proj.power.size());
    for (const PowerMarker& p : proj.power) out.crosses.push_back({p.x, p.y, p.size});
    out.pins.reserve(proj.headquarters.size());
    for (const EntityMarker& e : proj.headquarters)
        out.pins.push_back({e.pixel.x, e.pixel.y, {e.colour[0], e.colour[1], e.colour[2]}, e.colour[3]});
    out.labels.reserve(proj.eta.size());
    for (const EtaLabel& e : proj.eta) out.labels.push_back({e.pixel.x, e.pixel.y, e.text});
    return out;
}

void draw_strategic_hud(AppState& s, const WorldSnapshot& snap, const HudProjections& proj) {
    hud::HudInputs in = hud_inputs(s, snap);
    // The panel must be set before has_selection, which replaces the value from hud_inputs():
    // something may be selected and still yield no panel.
    in.panel = s.info_panel(snap);
    // The clear-selection button and the readouts' right limit follow the panel itself.
    in.has_selection = in.panel.has_value();
    in.markers = screen_markers(proj);
    hud::draw_game_hud(s.ui, s.gpu.config.width, s.gpu.config.height, in);
}

}  // namespace vesk::app

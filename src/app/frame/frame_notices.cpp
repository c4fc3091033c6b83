/*
 * Chooses and draws the toasts of a playing frame, steps the autosave and fills the unit card.
 * frame_notices drives the rest: net_banner picks at most one banner, autosave_step may then set a
 * status message, and notice_line picks one line from the state as it now stands. The status and
 * screenshot timers live in AppState and are passed by reference, so choosing a line also ages it.
 * A network notice and a notice line can both be drawn in one frame.
 */
#include "app/frame/frame_notices.h"

#include <array>
#include <cmath>

#include "core/log.h"
#include "menu/net_screens.h"
#include "menu/pause_menu.h"
#include "menu/status_box.h"
#include "net_match/match_feed.h"
#include "savegame/slots.h"
#include "sim_thread/sim_thread.h"
#include "simulation/step_phase.h"

namespace vesk::app {

bool good_result_title(std::string_view title) {
    // Titles are matched by prefix, so a longer title that goes on after the word still counts;
    // letter case must match.
    constexpr std::array<std::string_view, 3> GOOD = {"ПОБЕДА", "СОПЕРНИК", "НИЧЬЯ"};
    for (const std::string_view start : GOOD)
        if (title.starts_with(start)) return true;
    return false;
}

NetBanner net_banner(const net_match::NetSession& net, Instant now) {
    using K = NetBanner::Kind;
    // Both are needed: a result without a match falls through to the link checks. The returns run
    // in order of rank, so a finished match hides a lost link.
    if (net.match && net.result) return {K::MatchEnd, net.status, good_result_title(net.status)};
    if (net_match::link_lost_shown(net)) return {K::ConnectionLost, net.status, false};
    if (net.peer_down_shown) return {K::Notice, "У СОПЕРНИКА ПРОПАЛА СВЯЗЬ, ПОДОЖДИТЕ…", true};
    if (net.banner_until && *net.banner_until > now) return {K::Notice, "СВЯЗЬ ВОССТАНОВЛЕНА", true};
    if (net.match && !net.match->clock_started) return {K::Notice, "ЖДЁМ ЗАГРУЗКУ СОПЕРНИКА…", true};
    return {};
}

std::optional<Notice> notice_line(const NoticeInputs& in, const std::string& status_text, float& status_left,
                                  const std::string& shot_text, float& shot_left, float dt) {
    if (in.build_hint) return in.build_hint;
    if (in.spawn_pick) return Notice{std::string(SPAWN_PICK_PROMPT), true};
    if (status_left > 0.0f) {
        // Returns before the subtraction: the HUD step ages this timer in such frames, and ageing
        // it here too would run it down twice.
        if (!in.strategic) return std::nullopt;
        // The text is returned even when this takes the timer to zero or below, so 2.5 s at 0.5 s
        // a frame gives five frames.
        status_left -= dt;
        return Notice{status_text, false};
    }
    if (shot_left > 0.0f) {
        shot_left -= dt;
        return Notice{shot_text, true};
    }
    return std::nullopt;
}

bool autosave_step(AppState& s, float dt) {
    // Only a network match goes without: the local match switch is no match.
    if (s.net->match) return false;
    s.autosave_timer += dt;
    if (s.autosave_timer < AUTOSAVE_EVERY_S) return false;
    // Restarts from zero instead of subtracting the period, so 299.9 + 0.2 drops the extra 0.1 s.
    // The reset comes before the thread check, so a skipped attempt waits a whole period again.
    s.autosave_timer = 0.0f;
    if (!s.sim_thread) return false;
    const uint64_t tick = s.sim_thread->snapshot().tick;
    s.sim_thread->request_save(AUTOSAVE_SLOT, "АВТО " + savegame::default_name(tick), s.camera.focus,
                               s.camera.distance, sim_thread::SaveAsker::Autosave);
    s.status_message = fmt::format("АВТОСОХРАНЕНИЕ: СЛОТ {}", AUTOSAVE_SLOT + 1);
    s.status_timer = AUTOSAVE_NOTICE_S;
    return true;
}

menu::UnitCardInfo unit_card_info(const WorldSnapshot& snap, uint8_t side, float tps, float snapshot_ms) {
    menu::UnitCardInfo c;
    if (const auto& f = snap.focus_unit) {
        c.unit_present = 1;
        c.unit_id = f->index;
        c.order = f->group;
        c.build_site = f->build_site;
        c.workshop = f->workshop_shift;
        c.deposit = f->gather_deposit;
        c.state = f->state;
        c.target_distance = f->distance_m;
    }
    c.tick = snap.tick;
    c.units = static_cast<uint32_t>(snap.normal.size());
    c.selected = static_cast<uint32_t>(snap.selected_count);
    c.ticks_per_second = tps;
    c.step_ms = snap.timings_ms[TIMING_STEP_TOTAL];
    c.step_max_ms = snap.timings_ms[TIMING_STEP_PEAK];
    c.snapshot_ms = snapshot_ms;
    c.section_ms = {snap.timings_ms[TIMING_ROLES], snap.timings_ms[TIMING_ANCHOR], snap.timings_ms[TIMING_MOVEMENT],
                    snap.timings_ms[TIMING_SEPARATION], snap.timings_ms[TIMING_REST]};
    const auto& m = snap.last_stats;
    c.march = m[0];
    c.los = m[1];
    c.los_total = m[2];
    c.avoid = m[3];
    c.clamp = m[4];
    c.neighbours = m[5];
    c.swaps = m[6];
    c.backs = m[7];
    const SnapshotSide& own = snap.sides[side == 0 ? 0 : 1];
    c.factory_queue = own.spawn_queue;
    c.metal = own.factory_metal;
    c.mining = static_cast<uint32_t>(snap.gatherer_count);
    c.carriers = static_cast<uint32_t>(snap.carrier_count);
    c.enemies_alive = snap.enemy_alive;
    c.enemies_total = snap.enemy_cap;
    c.wave_countdown = snap.next_wave_s;
    return c;
}

float unit_card_top(uint32_t width, uint32_t height, float ui_scale, bool hud_collapsed) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float m = std::min(std::max(W, 1.0f), std::max(H, 1.0f));
    // The share of the window stops growing at scale 1.2, while the 38-pixel floor follows the
    // full scale and takes over in small windows or at large scales.
    const float b = std::max(0.06f * m * std::min(ui_scale, 1.2f), 38.0f * ui_scale);
    const float c = 0.012f * m;
    float top = 0.01f * std::min(W, H) + b + c;
    if (!hud_collapsed) top += 3.0f * b + c;
    const float px = std::max(std::round(H / 240.0f * ui_scale), 2.0f);
    return top + 40.0f * px;
}

void frame_notices(AppState& s, const WorldSnapshot& snap, float dt, Instant now) {
    const uint32_t W = s.gpu.config.width;
    const uint32_t H = s.gpu.config.height;
    std::optional<Notice> banner_notice;
    switch (const NetBanner b = net_banner(*s.net, now); b.kind) {
        case NetBanner::Kind::MatchEnd: menu::draw_match_end(s.ui, W, H, b.text, b.ok); break;
        case NetBanner::Kind::ConnectionLost: menu::draw_connection_lost(s.ui, W, H, b.text); break;
        case NetBanner::Kind::Notice: banner_notice = Notice{b.text, b.ok}; break;
        case NetBanner::Kind::None: break;
    }
    if (banner_notice) menu::draw_toast(s.ui, W, H, banner_notice->text, banner_notice->ok);

    // Runs before notice_line so that a message set here can show in the same frame.
    autosave_step(s, dt);

    NoticeInputs in;
    if (s.build_mode) in.build_hint = Notice{std::string(s.build_status.text), s.build_status.ok};
    in.spawn_pick = s.rally_pick.has_value();
    in.strategic = s.strategic_view();
    if (auto line = notice_line(in, s.status_message, s.status_timer, s.shot_text, s.shot_left, dt))
        menu::draw_toast(s.ui, W, H, line->text, line->ok);

    const float tps = s.sim_thread ? s.sim_thread->tps() : 0.0f;
    const float snap_ms = s.sim_thread ? s.sim_thread->snapshot_ms() : 0.0f;
    menu::draw_unit_card(s.ui, W, H, unit_card_top(W, H, s.ui.ui_scale, s.ui.hud_collapsed),
                         unit_card_info(snap, s.own_side, tps, snap_ms));
}

}  // namespace vesk::app

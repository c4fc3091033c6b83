/*
 * Detects units that get nowhere and either starts an unjamming manoeuvre or takes their work
 * away. run_stuck_monitor passes over the unit columns and applies two separate watches:
 * stuck_window compares metres walked with ground gained over a span of ticks, while
 * still_handling counts ticks spent near one spot. Both write the shared ustatus column, where
 * many steps fill in a code only if it is still status::NONE, so the order of the steps decides
 * which code remains. Anchors, counters and travel sums persist between calls, and positions must
 * already be updated for the tick when the monitor runs.
 */
#include "simulation/movement/stuck.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "core/env.h"
#include "core/numeric.h"
#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"
#include "simulation/status.h"

namespace vesk::simulation {

namespace {

constexpr uint64_t STUCK_WINDOW_TICKS = 150;
// Compared with unjam_attempts, which returns to 0 after a window that gains over 5 m on the
// target, or once the unit gives up.
constexpr uint8_t GIVE_UP_AFTER_ATTEMPTS = 3;
// How many units ahead the monitor asks for contact circles.
constexpr size_t STUCK_CONTACTS_AHEAD = 8;

bool has_dir(const DVec3& d) { return d.x != 0.0 || d.y != 0.0 || d.z != 0.0; }

// True when the unit's body lies within `margin_m` of the edge of one of its contact circles.
bool touches_circle(const Simulation& sim, size_t u, double margin_m) {
    const UnitColumns& c = sim.units;
    for (const Circle& k : c.contacts[u]) {
        // Angles are in radians, so multiplying by R gives metres; an overlap yields a negative
        // gap and counts as touching.
        auto gap_m = [&](double angle) { return (angle - k.radius - sim.unit_radius) * R; };
        // The gap only grows with the angle: most circles are clear even at the chord.
        if (gap_m(ground_angle_floor(c.normal[u], k.centre)) >= margin_m) continue;
        if (gap_m(ground_angle(c.normal[u], k.centre)) < margin_m) return true;
    }
    return false;
}

// The second test relies on the numeric order of the status codes: a code inserted between
// QUEUE_LOAD and UNLOADING becomes a queued one too.
bool queued_status(uint8_t s) {
    return s == status::GIVING_WAY || (s >= status::QUEUE_LOAD && s <= status::UNLOADING);
}

void stuck_window(Simulation& sim, size_t u) {
    UnitColumns& c = sim.units;
    const DVec3 p = c.normal[u];
    // Straight distance across the window, while travel sums the steps: pacing 4 m out and back
    // gives travel 8 and moved 0.
    const double moved = ground_distance_m(c.stuck_anchor[u], p);
    const float remaining =
        c.has_move[u] != 0 ? static_cast<float>(ground_distance_m(p, c.move_target[u])) : F32_MAX;
    std::optional<double> progress;
    // Smaller shifts leave stuck_target alone, so they add up until they pass 5 m; then the best
    // distance restarts, as the old one belonged to another goal.
    if (ground_distance_m(c.move_target[u], c.stuck_target[u]) > 5.0) {
        c.stuck_target[u] = c.move_target[u];
        c.best_remaining[u] = remaining;
    } else if (c.best_remaining[u] != F32_MAX && remaining != F32_MAX) {
        progress = static_cast<double>(c.best_remaining[u]) - static_cast<double>(remaining);
    }
    // Lowered only after progress is taken, which would otherwise come out as zero or less. With a
    // best of 40 m and 34 m left, progress is 6 and the best becomes 34.
    c.best_remaining[u] = std::min(c.best_remaining[u], remaining);
    const double factor = c.endpoint[u] >= 0 ? 2.0 : 1.0;
    const double travel = c.travel[u];
    // An unknown progress (a target moved by more than 5 m, or no move order) is not a lack of it:
    // only a progress known to be under 1 m counts.
    const bool known_progress_under_1m = progress && *progress < 1.0;
    // With endpoint below 0, walking 16 m for a gain of 0.5 m is stuck, and so is walking 7 m to
    // end 1 m from the anchor; otherwise the travel limits are 30 m and 12 m.
    const bool stuck = (travel > 15.0 * factor && known_progress_under_1m) || (travel > 6.0 * factor && moved < 1.5);
    if (progress && *progress > 5.0) c.unjam_attempts[u] = 0;
    if (stuck) {
        if (env::flag_once("VESK_STUCKDBG")) {
            fmt::print(stderr,
                       "    JITTER юнит {} t{}: путь={:.1f} сдвиг={:.1f} прогресс={:.1f} статус={} endpoint={} phase={} "
                       "service={} exiting={} has_move={}\n",
                       u, sim.tick, travel, moved, progress.value_or(std::numeric_limits<double>::max()),
                       status::label(c.ustatus[u]), c.endpoint[u], c.phase[u], c.service[u], c.exiting[u],
                       c.has_move[u]);
        }
        if (!has_dir(c.unjam_dir[u]) && c.avatar[u] == 0 && !sim.unit_is_busy(u) && c.exiting[u] == 0) {
            if (c.unjam_attempts[u] < GIVE_UP_AFTER_ATTEMPTS) {
                sim.pick_unjam_direction(u);
                c.ustatus[u] = status::UNJAMMING;
            } else {
                // Giving up turns the order into standing here, and the zeroed attempts let the
                // next order begin with a full set of tries.
                c.has_move[u] = 0;
                c.move_target[u] = p;
                c.group[u] = 0;
                c.unjam_dir[u] = DVec3(0.0);
                c.unjam_attempts[u] = 0;
                c.state[u] = UNIT_IDLE;
                c.ustatus[u] = status::PATH_BLOCKED;
                if (c.workshop_shift[u] >= 0) {
                    sim.deliver_load(u);
                    sim.clear_unit_task(u);
                    c.busy_until[u] = sat_add(sim.tick, uint64_t{900});
                    const size_t side = c.faction[u] == 0 ? 0 : 1;
                    sim.abandoned_tasks[side] = sat_add(sim.abandoned_tasks[side], uint32_t{1});
                }
            }
        }
    }
    // The window restarts whatever the verdict, so each one is judged on its own travel.
    c.stuck_anchor[u] = p;
    c.travel[u] = 0.0f;
    c.stuck_since[u] = sim.tick;
}

// Returns true when the unit is done for this tick (no default status).
bool still_handling(Simulation& sim, size_t u, float dt) {
    // Without a move order the count grows only while the unit touches a circle; with one it grows
    // while the unit stays within 3 m of unjam_anchor.
    UnitColumns& c = sim.units;
    const DVec3 p = c.normal[u];
    const bool free_to_unjam = !has_dir(c.unjam_dir[u]) && c.avatar[u] == 0 && !sim.unit_is_busy(u);
    if (c.has_move[u] == 0) {
        if (free_to_unjam && touches_circle(sim, u, 0.05)) {
            c.still_ticks[u] = sat_add(c.still_ticks[u], uint32_t{1});
            // At a dt of 0.25, 20 ticks make exactly 5.0 and do not pass; tick 21 does.
            if (static_cast<double>(c.still_ticks[u]) * static_cast<double>(dt) > 5.0) {
                sim.pick_unjam_direction(u);
                c.ustatus[u] = status::UNJAMMING;
                return true;
            }
            return false;
        }
        c.unjam_anchor[u] = p;
        c.still_ticks[u] = 0;
        return false;
    }
    if (c.yielding[u] != 0 && c.ustatus[u] == status::NONE) c.ustatus[u] = status::GIVING_WAY;
    if (c.contacts_built[u] == 0 && c.ustatus[u] == status::NONE) c.ustatus[u] = status::PLANNING_ROUTE;
    if (std::sqrt(chord_sq(p, c.unjam_anchor[u])) * R > 3.0) {
        c.unjam_anchor[u] = p;
        c.still_ticks[u] = 0;
        return false;
    }
    c.still_ticks[u] = sat_add(c.still_ticks[u], uint32_t{1});
    const double still = static_cast<double>(c.still_ticks[u]) * static_cast<double>(dt);
    // Queued and yielding units leave before the blocked and give-up rules, though their count has
    // already grown.
    if (queued_status(c.ustatus[u])) return false;
    if (still > 5.0 && c.service[u] == 0 && free_to_unjam && touches_circle(sim, u, 0.5)) {
        sim.pick_unjam_direction(u);
        c.ustatus[u] = status::UNJAMMING;
        return true;
    }
    if (still > 12.0) c.ustatus[u] = status::PATH_BLOCKED;
    // A bare move order is not a task, so a unit with nothing else does not lose it here.
    const bool has_task = c.gather_deposit[u] >= 0 || c.workshop_shift[u] >= 0 || c.build_site[u] >= 0 ||
                          c.attack_unit[u] >= 0 || c.attack_building[u] >= 0 || c.group[u] != 0;
    if (still > 25.0 && c.service[u] == 0 && c.exiting[u] == 0 && c.avatar[u] == 0 && c.selected[u] == 0 &&
        has_task) {
        sim.deliver_load(u);
        sim.clear_unit_task(u);
        c.has_move[u] = 0;
        // NONE lets run_stuck_monitor choose the default code from the cleared state.
        c.ustatus[u] = status::NONE;
        c.still_ticks[u] = 0;
        c.unjam_anchor[u] = p;
        c.busy_until[u] = sat_add(sim.tick, uint64_t{1800});
        const size_t side = c.faction[u] == 0 ? 0 : 1;
        sim.abandoned_tasks[side] = sat_add(sim.abandoned_tasks[side], uint32_t{1});
    }
    return false;
}

}  // namespace

void run_stuck_monitor(Simulation& sim, float dt) {
    UnitColumns& c = sim.units;
    auto& scout_commander = sim.ai_commanders[1];
    for (size_t u = 0; u < c.size(); u++) {
        // Each unit's contact circles lie in a list of their own: ask for a later unit's ahead of
        // its turn.
        if (u + STUCK_CONTACTS_AHEAD < c.size()) __builtin_prefetch(c.contacts[u + STUCK_CONTACTS_AHEAD].data());
        if (!c.live(u)) {
            c.ustatus[u] = status::NONE;
            c.still_ticks[u] = 0;
            continue;
        }
        if (c.aboard[u] != 0) {
            // A rider is not stuck; its watch starts afresh where it is set down.
            c.stuck_anchor[u] = c.normal[u];
            c.travel[u] = 0.0f;
            c.stuck_since[u] = sim.tick;
            c.still_ticks[u] = 0;
            if (c.ustatus[u] == status::NONE) c.ustatus[u] = status::default_code(c, u);
            continue;
        }
        if (scout_commander && scout_commander->scout_unit == static_cast<int64_t>(u) &&
            c.ustatus[u] == status::NONE) {
            // A scout with no status and no work loses the role: -1 frees the slot.
            const bool tasked = c.has_move[u] != 0 || c.group[u] != 0 || c.gather_deposit[u] >= 0 ||
                                c.workshop_shift[u] >= 0 || c.build_site[u] >= 0 || c.attack_unit[u] >= 0 ||
                                c.attack_building[u] >= 0;
            if (tasked) c.ustatus[u] = status::SCOUTING;
            else scout_commander->scout_unit = -1;
        }
        // Must come before the window check, so that the latest step is part of the travel judged
        // there.
        c.travel[u] += static_cast<float>(ground_distance_m(c.prev_normal[u], c.normal[u]));
        // Ticks are unsigned: without the first test, a stuck_since ahead of tick would wrap to a
        // huge age and close the window early.
        if (sim.tick >= c.stuck_since[u] && sim.tick - c.stuck_since[u] >= STUCK_WINDOW_TICKS) stuck_window(sim, u);
        if (c.has_move[u] == 0 && c.ustatus[u] == status::PLANNING_ROUTE) {
            const bool reserve = c.workshop_shift[u] >= 0 && c.load[u] <= 0.001f;
            c.ustatus[u] = reserve ? status::RESERVE : status::AWAITING_ORDERS;
        }
        if (still_handling(sim, u, dt)) continue;
        if (c.ustatus[u] == status::NONE) c.ustatus[u] = status::default_code(c, u);
    }
}

}  // namespace vesk::simulation

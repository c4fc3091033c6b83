// The jobs step: which units carry what between which buildings, in a fixed order, plus
// the small job operations every carrier shares.

#include "core/numeric.h"
#include "simulation/logistics/shifts.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

// Runs one tick of hauling work and holds the shared operations that give, end and time out a
// unit's job. jobs_step ages the avoided-store memory, lets the fuel and ISRU carriers choose
// work, frees stuck units, runs the workshop shifts, assigns ports and then drives each side that
// has carrier work. The state sits in per-unit columns, so a job, its service count and its timers
// have to change together. 1800 ticks are 60 s, so the tick counts here run at 30 per second.
constexpr float JOBS_LOAD_PRESENT = 0.001f;
constexpr uint16_t AVOID_STORE_TICKS = 360;
// A carrier stuck with a load drops it on its 1800th consecutive stuck tick (60 s).
constexpr uint16_t STUCK_LOAD_LIMIT = 1799;
constexpr uint16_t UNSTICK_COOLDOWN = 450;
constexpr uint8_t STATUS_STORE_FULL = 4;
constexpr uint8_t STATUS_AWAITING_ORDERS = 20;

}  // namespace

// The same order may be repeated every tick: an unchanged kind and target returns early, so the
// service count carries on. The idle count is cleared before that test, so a repeated real job
// still counts as activity.
void Simulation::set_job(size_t u, uint8_t kind, int32_t target) {
    if (kind != 0) units.shift_idle_ticks[u] = 0;
    if (units.job_kind[u] == kind && units.job_target[u] == target) return;
    units.job_kind[u] = kind;
    units.job_target[u] = target;
    units.service[u] = 0;
    units.detour_port[u] = -1;
    units.phase[u] = 0;
}

// Discards any load. The detour and phase are cleared again after set_job because it returns early
// when the unit already has kind 0 and target -1.
void Simulation::end_workshop_shift(size_t u) {
    units.workshop_shift[u] = -1;
    units.load[u] = 0.0f;
    set_job(u, 0, -1);
    units.exiting[u] = 0;
    units.dock_port[u] = -1;
    units.detour_port[u] = -1;
    units.phase[u] = 0;
    units.wait_timer[u] = 0;
    units.wait_status[u] = 0;
    units.endpoint[u] = -1;
    units.has_move[u] = 0;
}

// Holds one store per unit, so a second call replaces the first. jobs_step counts the 360 ticks
// (12 s) down and sets avoid_store back to -1 when they reach zero.
void Simulation::remember_empty_store(size_t u, size_t colony) {
    units.avoid_store[u] = static_cast<int32_t>(colony);
    units.avoid_store_ticks[u] = AVOID_STORE_TICKS;
}

// Tests for tasks only, not for life, so a caller that needs a living unit must check that too.
// isru_from is compared with -1 instead of tested for a negative value because -2 is a route from
// the colony stores.
bool Simulation::unit_is_free(size_t u) const {
    // A rider stands in the world while it sits in a hopper; it must not be drafted.
    return tick >= units.busy_until[u] && units.isru_from[u] == -1 && units.group[u] == 0 &&
           units.gather_deposit[u] < 0 && units.workshop_shift[u] < 0 && units.build_site[u] < 0 &&
           units.attack_unit[u] < 0 && units.attack_building[u] < 0 && units.avatar[u] == 0 &&
           units.selected[u] == 0 && units.guard[u] == 0 && units.exiting[u] == 0 && units.tow_hopper[u] < 0 &&
           units.load[u] <= JOBS_LOAD_PRESENT && units.aboard[u] == 0;
}

void Simulation::stuck_load_watchdog() {
    for (size_t u = 0; u < units.size(); u++) {
        if (!units.live(u)) continue;
        if (units.unstick_cooldown[u] > 0) units.unstick_cooldown[u]--;
        // A queued unit counts as stuck even when empty; the full-store status counts only with a
        // load aboard. One tick with neither restarts the count.
        const bool stuck = units.queued[u] != 0 ||
                           (units.ustatus[u] == STATUS_STORE_FULL && units.load[u] > JOBS_LOAD_PRESENT);
        if (!stuck) {
            units.stuck_load_ticks[u] = 0;
            continue;
        }
        units.stuck_load_ticks[u] = sat_add<uint16_t>(units.stuck_load_ticks[u], 1);
        if (units.stuck_load_ticks[u] <= STUCK_LOAD_LIMIT) continue;
        // The load is discarded and the unit stops where it stands, free for new work.
        units.stuck_load_ticks[u] = 0;
        units.unstick_cooldown[u] = UNSTICK_COOLDOWN;
        units.load[u] = 0.0f;
        units.load_full[u] = 0;
        units.gather_deposit[u] = -1;
        units.workshop_shift[u] = -1;
        units.job_kind[u] = 0;
        units.queued[u] = 0;
        units.endpoint[u] = -1;
        units.service[u] = 0;
        units.has_move[u] = 0;
        units.move_target[u] = units.normal[u];
        units.ustatus[u] = STATUS_AWAITING_ORDERS;
    }
}

void Simulation::shift_idle_timeout(size_t faction) {
    constexpr uint16_t IDLE_LIMIT = 119;
    constexpr uint16_t COOLDOWN = 900;
    for (size_t u = 0; u < units.size(); u++) {
        if (side_index(units.faction[u]) != faction) continue;
        if (units.shift_cooldown[u] > 0) units.shift_cooldown[u]--;
        // A tick skipped here leaves the idle count as it was, so 70 idle ticks, one skipped tick
        // and 50 more still end the shift unless set_job gave a real job in between.
        if (!units.live(u) || units.workshop_shift[u] < 0 || units.job_kind[u] != 0 ||
            units.load[u] > JOBS_LOAD_PRESENT || units.service[u] != 0 || units.exiting[u] != 0 ||
            units.fuel_slot[u] >= 0 || units.isru_from[u] != -1) {
            continue;
        }
        units.shift_idle_ticks[u] = sat_add<uint16_t>(units.shift_idle_ticks[u], 1);
        // The 120th counted tick (4 s) ends the shift. The cooldown is set after this tick's
        // decrement, so the next call is the first to shorten it.
        if (units.shift_idle_ticks[u] > IDLE_LIMIT) {
            units.workshop_shift[u] = -1;
            units.shift_idle_ticks[u] = 0;
            units.shift_cooldown[u] = COOLDOWN;
        }
    }
}

void Simulation::jobs_step() {
    fill_colony_store_memo();
    // Outside the step the stores are looked up afresh.
    struct MemoDrop {
        // The destructor clears the memo on the early return below as well as at the normal end.
        Simulation& sim;
        ~MemoDrop() { sim.colony_store_memo.clear(); }
    } drop{*this};
    for (size_t u = 0; u < units.size(); u++) {
        if (units.avoid_store_ticks[u] == 0) continue;
        units.avoid_store_ticks[u]--;
        if (units.avoid_store_ticks[u] == 0) units.avoid_store[u] = -1;
    }

    fuel_and_isru_carriers();

    // Worked out after the carriers step so that routes opened this tick count. A side without
    // workshops is still driven while one of its units holds a fuel slot or an ISRU route.
    std::array<bool, 2> works{};
    for (size_t f = 0; f < 2; f++) works[f] = !factions[f].workshops.empty();
    for (size_t u = 0; u < units.size(); u++) {
        if (units.fuel_slot[u] >= 0 || units.isru_from[u] != -1) works[side_index(units.faction[u])] = true;
    }

    if (units.size() > 0) stuck_load_watchdog();

    if (!works[0] && !works[1]) {
        for (size_t u = 0; u < units.size(); u++) {
            if (units.gather_deposit[u] >= 0) {
                assign_ports();
                break;
            }
        }
        return;
    }

    for (size_t f = 0; f < 2; f++) {
        if (!factions[f].workshops.empty()) simulation::run_workshop_shifts(*this, f);
    }

    assign_ports();
    for (size_t f = 0; f < 2; f++) {
        if (!works[f]) continue;
        carrier_drive(f);
        shift_idle_timeout(f);
    }
}

}  // namespace vesk

/*
 * Turns a world snapshot into the camera director's inputs, report lines and picture paths.
 * spectator_frame ties the parts together: it announces a changed shot, gathers the inputs, steps
 * the director, and then lets the two reports decide by tick whether they are due. SpectatorMemory
 * carries the last report ticks and a history indexed like the snapshot's units, which the stall
 * warnings compare with the present.
 */
#include "app/state/director_feed.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "simulation/status.h"
#include "world/units.h"

namespace vesk::app {
namespace {

constexpr size_t WORKERS_FIRST = 24;
constexpr size_t WORKERS_EVERY = 40;
constexpr size_t BATTLE_PAIR_STEP = 8;
constexpr double STUCK_BELOW_M = 2.0;
// Checks are a minute of play apart, so three of them make the three minutes the warning names.
constexpr uint16_t IDLE_WARN_CHECKS = 3;

// Statuses of units that should be getting somewhere: under way, carrying or scouting.
constexpr std::array<uint8_t, 10> MOVING_STATUSES = {
    status::PLANNING_ROUTE, status::TO_SITE,    status::TO_DEPOSIT, status::TO_STORE,  status::CARRY_REGOLITH,
    status::CARRY_METAL,    status::TO_PICKUP,  status::SCOUTING,   status::PATH_BLOCKED, status::ON_ORDER,
};

// The unit arrays may be shorter than `normal`: a unit without a state counts as dead, one without
// a status reads as 0.
bool live(const WorldSnapshot& s, size_t i) { return i < s.state.size() && s.state[i] != UNIT_DEAD; }
uint8_t unit_status(const WorldSnapshot& s, size_t i) { return i < s.ustatus.size() ? s.ustatus[i] : 0; }
// Folds every nonzero faction into side 1, so the result can index the two-element arrays.
uint8_t side_of(uint8_t faction) { return faction != 0 ? 1 : 0; }

struct SideCounts {
    uint64_t units = 0;
    uint64_t waiting = 0;
    uint64_t buildings = 0;
};

// Waiting units are counted among the units as well; buildings count only once operational.
std::array<SideCounts, 2> side_counts(const WorldSnapshot& s) {
    std::array<SideCounts, 2> c{};
    for (size_t i = 0; i < s.normal.size(); ++i) {
        if (!live(s, i)) continue;
        SideCounts& side = c[side_of(i < s.faction.size() ? s.faction[i] : 0)];
        side.units += 1;
        if (unit_status(s, i) == status::AWAITING_ORDERS) side.waiting += 1;
    }
    for (const SnapshotBuilding& b : s.buildings)
        if (b.state.is_operational()) c[side_of(b.faction)].buildings += 1;
    return c;
}

std::string stat_line(const WorldSnapshot& s) {
    const auto c = side_counts(s);
    const Resources& r0 = s.sides[0].resources;
    const Resources& r1 = s.sides[1].resources;
    return fmt::format(
        "AISMOKE_STAT tick={} P0: юн={} жду={} зд={} рег={:.0f} мет={:.0f} | P1: юн={} жду={} зд={} рег={:.0f} мет={:.0f}",
        s.tick, c[0].units, c[0].waiting, c[0].buildings, r0.regolith, r0.metal, c[1].units, c[1].waiting,
        c[1].buildings, r1.regolith, r1.metal);
}

}  // namespace

DirectorInputs director_inputs(const WorldSnapshot& snap) {
    DirectorInputs in;
    for (const SnapshotBuilding& b : snap.buildings) {
        // Sites may be of any kind, but only an operational main base makes a colony.
        if (b.state.is_construction()) in.sites.push_back(b.normal);
        else if (b.state.is_operational() && b.kind == BuildingKind::MainBase) in.colonies.push_back(b.normal);
    }
    // Takes pairs 0, 8, 16 and so on, to thin out large battles; a shooter index past the unit
    // list is skipped.
    for (size_t p = 0; p < snap.fire_pairs.size(); p += BATTLE_PAIR_STEP)
        if (const uint32_t shooter = snap.fire_pairs[p].first; shooter < snap.normal.size())
            in.battles.push_back(snap.normal[shooter]);
    size_t found = 0;
    for (size_t i = 0; i < snap.normal.size() && in.workers.size() < DIRECTOR_MAX_WORKERS; ++i) {
        if (!live(snap, i) || unit_status(snap, i) == status::AWAITING_ORDERS) continue;
        // `found` counts live units that are not waiting, from 0: the first 24 are all taken, then
        // the 40th, the 80th and so on, until the list is full.
        if (found < WORKERS_FIRST || (found + 1) % WORKERS_EVERY == 0) in.workers.push_back(snap.normal[i]);
        found += 1;
    }
    // Only the first view present is consulted. If its focus has no direction, the subject keeps
    // its default and later views are not tried.
    for (const auto& view : snap.ai_views) {
        if (!view) continue;
        if (auto focus = try_normalize(view->camera.focus)) in.subject = *focus;
        break;
    }
    return in;
}

std::optional<std::string> director_report(CameraDirector& d, SpectatorMemory& m, uint64_t tick,
                                           const DirectorInputs& in) {
    // Counted from the last report, not from multiples of 300: after a report at tick 310 the next
    // is due at 610.
    if (tick < m.director_report_tick + DIRECTOR_REPORT_TICKS) return std::nullopt;
    m.director_report_tick = tick;
    // The straight chord between the two focus directions, scaled by R to metres.
    const double shift_m = glm::length(d.focus - d.logged_focus) * R;
    d.logged_focus = d.focus;
    return fmt::format("DIRECTOR сцена={} №{} высота={:.0f}м сдвиг={:.0f}м события: стройки={} бой={} колонии={} руки={}",
                       shot_name(d.kind), d.shot_count, d.altitude, shift_m, in.sites.size(), in.battles.size(),
                       in.colonies.size(), in.workers.size());
}

std::string director_shot_path(std::string_view folder, uint64_t tick) {
    // Whole division numbers the pictures by report period: tick 900 gives dir_000003.png.
    return fmt::format("{}/dir_{:06}.png", folder, tick / DIRECTOR_REPORT_TICKS);
}

std::vector<std::string> smoke_report(SpectatorMemory& m, const WorldSnapshot& snap) {
    std::vector<std::string> lines;
    if (snap.tick < m.smoke_report_tick + SMOKE_REPORT_TICKS) return lines;
    m.smoke_report_tick = snap.tick;
    lines.push_back(stat_line(snap));

    const size_t n = snap.normal.size();
    // Grows only, so the counts of known units survive.
    if (m.idle_checks.size() < n) m.idle_checks.resize(n, 0);
    size_t warnings = 0;
    // The limit covers warnings alone, not the statistics line. The loop runs on after it is
    // reached, because the idle counts must still be updated.
    auto warn = [&](std::string line) {
        if (warnings >= STALL_LINES_PER_CHECK) return;
        warnings += 1;
        lines.push_back(std::move(line));
    };
    for (size_t i = 0; i < n; ++i) {
        uint16_t& idle = m.idle_checks[i];
        if (!live(snap, i)) {
            idle = 0;
            continue;
        }
        const uint8_t side = side_of(i < snap.faction.size() ? snap.faction[i] : 0);
        const uint8_t code = unit_status(snap, i);
        if (code == status::AWAITING_ORDERS) {
            // Stops at the type's maximum; wrapping to 0 would bring the count back to 3 and
            // repeat the warning.
            if (idle < UINT16_MAX) idle += 1;
            // Equality, not "at least", so that one spell of waiting reaches the warning once.
            if (idle == IDLE_WARN_CHECKS)
                warn(fmt::format("STALL ЖДУН #{} (стор {}): 3 мин «ЖДУ КОМАНДЫ» на месте", i, side));
            continue;
        }
        idle = 0;
        // A unit with no position from an earlier check has nothing to be measured against, so the
        // first check only records.
        if (i >= m.last_positions.size() || std::ranges::find(MOVING_STATUSES, code) == MOVING_STATUSES.end())
            continue;
        const double moved_m = glm::length(snap.normal[i] - m.last_positions[i]) * R;
        if (moved_m < STUCK_BELOW_M)
            warn(fmt::format("STALL ЗАВИС #{} (стор {}): «{}» но {:.1f} м за минуту", i, side, status::label(code),
                             moved_m));
    }
    // Stored for all units, including those skipped above, so the next check measures exactly one
    // interval.
    m.last_positions = snap.normal;
    return lines;
}

SpectatorFrame spectator_frame(CameraDirector& d, SpectatorMemory& m, const WorldSnapshot& snap, float dt,
                               const std::optional<std::string>& shot_folder) {
    SpectatorFrame out;
    // Compared before the director steps, so a count raised by the step below is announced in the
    // next frame.
    if (d.shot_count != d.announced_count) {
        d.announced_count = d.shot_count;
        out.notice = shot_spec(d.kind).status;
    }
    const DirectorInputs in = director_inputs(snap);
    // Steps before the report, which then describes the camera as this frame leaves it.
    out.shot = camera_director_step(d, dt, in);
    if (auto line = director_report(d, m, snap.tick, in)) {
        out.lines.push_back(std::move(*line));
        // A picture accompanies a director report, so there is at most one per report period.
        if (shot_folder) out.picture = director_shot_path(*shot_folder, snap.tick);
    }
    for (std::string& line : smoke_report(m, snap)) out.lines.push_back(std::move(line));
    return out;
}

}  // namespace vesk::app

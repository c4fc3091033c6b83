// The closing phases of the step: timings and counters, default status codes, the views
// of camera-steered sides, the AI-against-AI report, the tick counter and the match verdict.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/simulation.h"
#include "simulation/status.h"
#include "simulation/movement/stuck.h"

namespace vesk {
namespace {

// One bucket for each code from 0 to 29; a new status code needs a larger count here, or it is
// merged into the last bucket.
constexpr size_t HISTOGRAM_BUCKETS = 30;

}  // namespace

// Builds a list of code and count pairs in rising code order, leaving out codes nobody has. Three
// live units at 0 and two at 8 give "0x3,8x2"; a side without live units gives an empty string.
std::string Simulation::status_histogram(uint8_t faction) const {
    std::array<uint64_t, HISTOGRAM_BUCKETS> counts{};
    for (size_t i = 0; i < units.size(); i++) {
        if (!units.live(i) || side_index(units.faction[i]) != side_index(faction)) continue;
        // The cap keeps the index inside the array: a code of 200 is counted in bucket 29.
        counts[std::min<size_t>(units.ustatus[i], HISTOGRAM_BUCKETS - 1)]++;
    }
    std::string out;
    for (size_t code = 0; code < HISTOGRAM_BUCKETS; code++) {
        if (counts[code] == 0) continue;
        if (!out.empty()) out += ',';
        out += fmt::format("{}x{}", code, counts[code]);
    }
    return out;
}

void Simulation::phase_timings(const StepSectionTimes& t) {
    timings_ms[TIMING_STEP_TOTAL] = t.total;
    // The peak restarts on every tick divisible by 30 and otherwise only grows. Totals of 4, 9 and
    // 5 ms from tick 30 on publish peaks of 4, 9 and 9.
    timings_ms[TIMING_STEP_PEAK] = tick % 30 == 0 ? t.total : std::max(timings_ms[TIMING_STEP_PEAK], t.total);
    timings_ms[TIMING_ROLES] = t.roles;
    timings_ms[TIMING_ANCHOR] = t.anchor;
    timings_ms[TIMING_MOVEMENT] = t.movement;
    timings_ms[TIMING_SEPARATION] = t.separation;
    // What the four sections do not cover, AI turns included. A total of 10 with sections of 2, 1,
    // 4 and 1 leaves 2; the floor at 0 absorbs float rounding.
    timings_ms[TIMING_REST] = std::max(t.total - t.roles - t.anchor - t.movement - t.separation, 0.0f);

    uint64_t moving = 0;
    for (size_t i = 0; i < units.size(); i++) {
        if (units.live(i) && units.has_move[i] == 1) moving++;
    }
    last_stats[0] = moving;
    // Slot 0 holds the moving units, so counter k lands in slot k + 1 and last_stats must be one
    // longer than stats. The copy has to come before the reset; counts added after this phase
    // belong to the next publication.
    std::copy(stats.begin(), stats.end(), last_stats.begin() + 1);
    stats.fill(0);
}

void Simulation::phase_stuck_monitor(float dt) { simulation::run_stuck_monitor(*this, dt); }

void Simulation::phase_aivsai_report() const {
    std::array<uint64_t, 2> live{};
    std::array<uint64_t, 2> built{};
    for (size_t i = 0; i < units.size(); i++) {
        if (units.live(i)) live[side_index(units.faction[i])]++;
    }
    for (const Building& b : buildings) built[side_index(b.faction)]++;
    std::array<uint64_t, 2> colonies{};
    for (size_t f = 0; f < 2; f++) {
        // A side without a commander keeps 0 colonies in the report.
        if (ai_commanders[f]) colonies[f] = ai_commanders[f]->colonies.size();
    }
    // Ready sites over all planned sites of a side, such as "2/5".
    auto sites = [&](size_t f) {
        const FactionState& s = factions[f];
        const auto ready = std::count(s.build_site_ready.begin(), s.build_site_ready.end(), uint8_t{1});
        return fmt::format("{}/{}", ready, s.build_sites.size());
    };
    fmt::print(stderr,
               "AIVSAI тик {}: ИИ-0 юнитов {} зданий {} колоний {} М {} Р {} [{}] стр {} | ИИ-1 юнитов {} зданий {} "
               "колоний {} М {} Р {} [{}] стр {} | война {}\n",
               tick, live[0], built[0], colonies[0], shortest(factions[0].resources.metal),
               shortest(factions[0].resources.regolith), status_histogram(0), sites(0), live[1], built[1],
               colonies[1], shortest(factions[1].resources.metal), shortest(factions[1].resources.regolith),
               status_histogram(1), sites(1), war != 0 ? "true" : "false");
    // A side counts as destroyed here only when it has neither live units nor buildings. This just
    // prints; the match verdict is decided separately.
    if (live[0] + built[0] == 0) {
        fmt::print(stderr, "AIVSAI_RESULT: сторона {} уничтожена на тике {}\n", 0, tick);
    } else if (live[1] + built[1] == 0) {
        fmt::print(stderr, "AIVSAI_RESULT: сторона {} уничтожена на тике {}\n", 1, tick);
    }
}

void Simulation::phase_tick_advance() { tick = sat_add(tick, uint64_t{1}); }

void Simulation::phase_match_verdict() {
    uint32_t alive0 = 0;
    uint32_t alive1 = 0;
    for (size_t i = 0; i < units.size(); i++) {
        if (!units.live(i)) continue;
        // Any faction other than 0 counts for side 1.
        if (units.faction[i] == 0) alive0 = sat_add(alive0, uint32_t{1});
        else alive1 = sat_add(alive1, uint32_t{1});
    }
    // The flag stays set once both sides have had units in the same check. It keeps a match that
    // starts with an empty side from ending at once.
    if (alive0 > 0 && alive1 > 0) both_sides_had_units = 1;
    const bool side_wiped = both_sides_had_units == 1 && (alive0 == 0 || alive1 == 0);
    // The match ends by a wiped side or by the tick limit. Counts of 5:3 set the flag, and a later
    // 5:0 ends the match; buildings play no part.
    if (!side_wiped && tick < match_limit_ticks) return;
    verdict = MatchVerdict{tick, alive0, alive1};
    log::target("vesk::simulation").info("МАТЧ: вердикт зафиксирован sim на тике {} — живых {}:{}", tick, alive0, alive1);
}

}  // namespace vesk

/*
 * Tours the colonies of both sides with the camera, printing a census and asking for a picture at
 * each view. One call of colony_watch_step does at most one thing: look for an awaited picture
 * file, take the picture of the current view, start a new cycle, or send the camera on. The
 * ColonyWatch record carries the state between calls in pending_shot, current and queue, tested in
 * that order. Its since_last clock restarts at each picture, cycle start and camera move, so the
 * waits are measured from the last of these.
 */
#include "demo_gates/colony_watch.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "core/numeric.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/snapshot_probes.h"

namespace vesk::demo_gates {
namespace {

// A camera place relative to the main base: metres along the ground, the height, and how long the
// camera rests there before the picture.
struct View {
    std::string_view name;
    double east_m;
    double north_m;
    double altitude_m;
    float hold_s;
};

// Index 0 must stay the overhead view, because take_picture prints the census line at view 0. The
// names end up in the picture file names.
constexpr std::array<View, COLONY_VIEWS> VIEWS = {{
    {"top", 0.0, 0.0, 120.0, 2.2f},
    {"n", 0.0, 90.0, 45.0, 0.8f},
    {"e", 90.0, 0.0, 45.0, 0.8f},
    {"s", 0.0, -90.0, 45.0, 0.8f},
    {"w", -90.0, 0.0, 45.0, 0.8f},
}};

// Pause before each camera move, counted from the last picture or from the start of the cycle.
constexpr float STEP_GAP_S = 0.2f;

constexpr uint8_t STATUS_STORE_FULL = 4;
constexpr uint8_t STATUS_WAITING = 20;
constexpr uint8_t STATUS_GUARD = 24;
constexpr uint8_t STATUS_RESERVE = 29;

// Indexed by the numeric value of BuildingKind without a range check, so the order must follow
// that enum and a new kind needs its word here.
constexpr std::array<std::string_view, 11> KIND_WORDS = {
    "штаб", "реактор", "экстрактор", "цех", "фабрика", "склад", "пад", "криозавод", "компрессор", "электролизёр", "сабатье",
};

DVec3 colony_watch_dvec(const std::array<double, 3>& v) { return {v[0], v[1], v[2]}; }

// Side 0 comes first, then side 1, and colony numbers restart at 0 for each side in building
// order. Two bases on side 0 and one on side 1 give colonies 0, 1 and 0, 15 shots in all.
// Unfinished bases are toured too.
std::deque<ColonyShot> tour_of(const WorldSnapshot& s) {
    std::deque<ColonyShot> tour;
    for (uint8_t side = 0; side < 2; ++side) {
        uint64_t colony = 0;
        for (const SnapshotBuilding& b : s.buildings) {
            if (side_of(b.faction) != side || b.kind != BuildingKind::MainBase) continue;
            for (uint64_t view = 0; view < COLONY_VIEWS; ++view)
                tour.push_back({colony, {b.normal.x, b.normal.y, b.normal.z}, view, side});
            ++colony;
        }
    }
    return tour;
}

void take_picture(ColonyWatch& g, GatePort& port, const WorldSnapshot& s, const ColonyShot& shot) {
    if (shot.view == 0)
        port.print_err(colony_line(shot.faction, shot.colony, count_colony(s, shot.faction, colony_watch_dvec(shot.normal))));
    (void)make_folder(g.dir);
    const std::string path = (std::filesystem::path(g.dir) / colony_shot_name(g.cycle, shot)).string();
    const Reply r = port.query(query::Screenshot{path});
    // A refused screenshot leaves nothing pending, so the tour moves on without that picture.
    if (std::holds_alternative<reply::Screenshot>(r)) {
        g.pending_shot = path;
    }
}

}  // namespace

ColonyCensus count_colony(const WorldSnapshot& s, uint8_t side, const DVec3& base) {
    ColonyCensus c;
    for (size_t i = 0; i < s.normal.size(); ++i) {
        if (!unit_alive(s, i) || side_of(s.faction[i]) != side) continue;
        // Exactly 260 m still belongs to the colony. Units and buildings within reach of two bases
        // are counted for both.
        if (ground_distance_from(s.normal[i], base) > COLONY_RADIUS_M) continue;
        ++c.residents;
        // Each resident raises at most one of these counters. Those with any other status appear
        // only in residents, and colony_line derives the busy ones from that.
        switch (column_byte(s.ustatus, i)) {
            case STATUS_WAITING: ++c.waiting; break;
            case STATUS_RESERVE: ++c.reserve; break;
            case STATUS_STORE_FULL: ++c.store_full; break;
            case STATUS_GUARD: ++c.guard; break;
            default: break;
        }
    }
    std::map<std::string_view, uint64_t> kinds;  // byte order of the names
    for (const SnapshotBuilding& b : s.buildings) {
        if (side_of(b.faction) != side || ground_distance_from(b.normal, base) > COLONY_RADIUS_M) continue;
        ++(b.state.is_operational() ? c.built : c.under_construction);
        ++kinds[KIND_WORDS[static_cast<size_t>(b.kind)]];
    }
    for (const auto& [name, count] : kinds) c.kinds += fmt::format("{}{}×{}", c.kinds.empty() ? "" : " ", name, count);
    return c;
}

std::string_view colony_mark(const ColonyCensus& c) {
    if (c.residents == 0) return " ПУСТАЯ-КОЛОНИЯ";
    // A crowd is a strict majority of idle residents, and guards do not count as idle. With 10
    // residents, 5 idle give 10 > 10 and no mark, while 6 give 12 > 10. Doubling avoids the
    // rounding of an integer half, and groups below 10 are not judged.
    if (c.residents >= 10 && 2 * (c.waiting + c.reserve + c.store_full) > c.residents) return " ПРОБЛЕМА-ТОЛПА";
    return "";
}

std::string colony_line(uint8_t side, uint64_t colony, const ColonyCensus& c) {
    // The remainder cannot wrap below zero for a census from count_colony, where the four counters
    // never exceed residents together: 12 residents with 3 waiting, 1 in reserve and 2 on guard
    // leave 6 busy.
    const uint64_t busy = c.residents - c.waiting - c.reserve - c.store_full - c.guard;
    return fmt::format(
        "COLONYWATCH f={} c={:02} жителей {} (ждут {}, резерв {}, склад_полон {}, охрана {}, заняты {}) зданий {}+{}стр "
        "[{}]{}",
        side, colony, c.residents, c.waiting, c.reserve, c.store_full, c.guard, busy, c.built, c.under_construction,
        c.kinds, colony_mark(c));
}

// Counts the living units of the side over the whole snapshot, not within a colony radius. The
// side also indexes s.sides, so it must be valid there.
std::string side_line(const WorldSnapshot& s, uint8_t side) {
    uint64_t live = 0;
    for (size_t i = 0; i < s.normal.size(); ++i) live += unit_alive(s, i) && side_of(s.faction[i]) == side ? 1 : 0;
    const SnapshotSide& v = s.sides[side];
    return fmt::format(
        "COLONYWATCH сторона {}: юнитов {} построено {} очередь {} рег {} мет {} вода {} энерго {} фабр_металл {}", side,
        live, v.tessarin_built, v.spawn_queue, shortest(v.resources.regolith), shortest(v.resources.metal),
        shortest(v.resources.water), signed_shortest(v.power_balance), shortest(v.factory_metal));
}

// Dividing metres by R expresses the offset relative to the sphere's radius. The top view has zero
// offsets and keeps the base itself in focus.
DVec3 view_focus(const ColonyShot& shot) {
    const View& v = VIEWS[shot.view % COLONY_VIEWS];
    const DVec3 n = colony_watch_dvec(shot.normal);
    const TangentBasis t = tangent_basis(n);
    return offset_on_sphere(n, t.east, t.north, v.east_m / R, v.north_m / R);
}

// Cycle 3, side 1, colony 0 and view 2 give cw_r003_f1_c00_e.png. The cycle number keeps the
// pictures of successive tours apart.
std::string colony_shot_name(uint32_t cycle, const ColonyShot& shot) {
    return fmt::format("cw_r{:03}_f{}_c{:02}_{}.png", cycle, shot.faction, shot.colony,
                       VIEWS[shot.view % COLONY_VIEWS].name);
}

void colony_watch_step(ColonyWatch& g, GatePort& port, const WorldSnapshot& s, float dt) {
    // dt is not added while the file is awaited, so the time spent writing it does not eat into
    // the pause before the next move.
    if (g.pending_shot) {
        if (port.file_exists(*g.pending_shot)) g.pending_shot.reset();
        return;
    }
    g.since_last += dt;
    if (g.current) {
        if (g.since_last < VIEWS[g.current->view % COLONY_VIEWS].hold_s) return;
        g.since_last = 0.0f;
        // Copied before the reset, which destroys the value that g.current holds.
        const ColonyShot shot = *g.current;
        g.current.reset();
        take_picture(g, port, s, shot);
        return;
    }
    if (g.queue.empty()) {
        // The period runs from the last picture of the previous tour, not from its start. With no
        // main base the tour stays empty, and the side lines simply come again after another
        // period.
        if (g.since_last < g.period_s) return;
        g.since_last = 0.0f;
        ++g.cycle;
        std::deque<ColonyShot> tour = tour_of(s);
        port.print_err(side_line(s, 0));
        port.print_err(side_line(s, 1));
        // The division is exact, as tour_of adds five views per base: 15 pictures are 3 colonies.
        // The sizes must be read before the queue is moved away below.
        port.print_err(fmt::format("COLONYWATCH цикл {}: колоний в облёте {} (кадров {})", g.cycle,
                                   tour.size() / COLONY_VIEWS, tour.size()));
        g.queue = std::move(tour);
        return;
    }
    if (g.since_last < STEP_GAP_S) return;
    g.since_last = 0.0f;
    const ColonyShot shot = g.queue.front();
    g.queue.pop_front();
    port.push(cmd::CameraFocus{view_focus(shot)}, CommandOrigin::replay());
    port.push(cmd::CameraSetAltitude{VIEWS[shot.view % COLONY_VIEWS].altitude_m}, CommandOrigin::replay());
    // Run after both pushes, so focus and altitude go through in the same pass of the bus. The
    // hold time of the view counts from this move.
    port.run_bus();
    g.current = shot;
}

}  // namespace vesk::demo_gates

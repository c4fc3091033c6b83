/*
 * Carries unit orders through a tick: groups with no live moving unit lose their path data, group
 * mates trade destinations when that shortens their ways, positions are saved, and then the unit
 * loop walks, turns and fires. In that loop a live unit outside a hopper goes to direct avatar
 * control, to the commanded branch or to the unmanaged one. Within the last two, handlers are
 * tried in order and the first that reports it acted ends the unit's turn. Group id is the shared
 * key for paths, flow fields and progress, and 0 means no group. Distances along paths and steps
 * are angles on the unit sphere, multiplied by R to get metres.
 */
#include "simulation/movement/orders_step.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/movement/clusters.h"
#include "simulation/movement/combat.h"
#include "simulation/movement/locomotion.h"
#include "simulation/movement/neighbours.h"
#include "simulation/simulation.h"

namespace vesk::simulation {

namespace {

constexpr double M = 1.0 / R;  // one metre as an angle
// How many units ahead the unit loop asks for contact circles.
constexpr size_t CONTACTS_AHEAD = 8;

// A swap exchanges move targets, so units holding a deposit, workshop shift or build site (index 0
// or more) are kept out, as are units of group 0.
bool swap_candidate(const UnitColumns& c, size_t u) {
    return c.live(u) && c.group[u] != 0 && c.gather_deposit[u] < 0 && c.workshop_shift[u] < 0 &&
           c.build_site[u] < 0;
}

// Unit vector along the tangent plane at p toward the tangent part of v, or none.
std::optional<DVec3> tangent_part(const DVec3& p, const DVec3& v) {
    const DVec3 t = v - p * glm::dot(v, p);
    const double len = glm::length(t);
    // Written as a negation so that a NaN length also gives none, as does v parallel to p.
    if (!(len > 1e-12)) return std::nullopt;
    return t / len;
}

// The sum is an angle, the same unit as path_progress; a path of fewer than two points has length
// 0.
double path_length(const std::vector<DVec3>& path) {
    double l = 0.0;
    for (size_t i = 1; i < path.size(); i++) l += ground_angle(path[i - 1], path[i]);
    return l;
}

// Faction 0 takes orders in every mode; other factions do so only when match_mode or
// second_side_active is set, and otherwise fall to unmanaged_unit.
bool commanded(const Simulation& sim, size_t u) {
    return sim.units.faction[u] == 0 || sim.match_mode != 0 || sim.second_side_active != 0;
}

// Job moves walk with obstacle steering when they have no flow path of their own.
void walk_steering(Simulation& sim, size_t u, const DVec3& goal, double step) {
    UnitColumns& c = sim.units;
    const DVec3 p = c.normal[u];
    const DVec3 d = tangent_direction(p, goal);
    const std::optional<DVec3> port = sim.docking_port_of(u);
    const Circle* chosen = nullptr;
    double chosen_gap = 0.0;
    for (const Circle& k : c.contacts[u]) {
        // A circle centred close to the unit's own docking port is ignored, or the unit would
        // steer round the place it has to reach.
        if (port && chord_sq(k.centre, *port) < PORT_EXEMPT_CHORD_SQ) continue;
        const double dist = ground_angle(p, k.centre);
        if (dist > k.radius + sim.unit_radius + 18.0 * M) continue;
        // The limit lies a little past a right angle (about 99 degrees off the goal direction), so
        // an obstacle just beside the unit still counts while one behind it does not.
        if (glm::dot(tangent_direction(p, k.centre), d) <= -0.15) continue;
        // The gap runs to the circle's rim and is negative inside it, so a circle the unit already
        // overlaps wins over one it merely approaches.
        const double gap = dist - k.radius;
        if (chosen == nullptr || gap < chosen_gap) {
            chosen = &k;
            chosen_gap = gap;
        }
    }
    if (chosen == nullptr) {
        sim.move_unit_toward(u, goal, step);
        return;
    }
    const DVec3 s_raw = glm::cross(p, tangent_direction(p, chosen->centre));
    // Without a usable sideways vector the normalize below would divide by almost nothing, so the
    // unit walks straight on.
    if (glm::dot(s_raw, s_raw) < 1e-18) {
        sim.move_unit_toward(u, goal, step);
        return;
    }
    const DVec3 s = glm::normalize(s_raw);
    // Sine and cosine of one small angle: p is rotated by it to either side, and the two probes
    // are compared by their distance to the goal.
    constexpr double SIN4 = 1.1801150612181949e-6;
    constexpr double COS4 = 0.9999999999993037;
    const DVec3 plus = normalize(p * COS4 + s * SIN4);
    const DVec3 minus = normalize(p * COS4 - s * SIN4);
    const double dp = ground_angle(plus, goal);
    const double dm = ground_angle(minus, goal);
    // When both probes are equally far within 1e-12, index parity decides, so units facing an
    // obstacle head-on split to both sides and a unit keeps its choice from tick to tick.
    DVec3 side = (u % 2 == 0) ? s : -s;
    if (dm + 1e-12 < dp) side = -s;
    else if (dp + 1e-12 < dm) side = s;
    sim.move_unit_along(u, side, step);
}

void job_move(Simulation& sim, size_t u, const DVec3& goal, double step) {
    UnitColumns& c = sim.units;
    std::vector<DVec3>& fp = c.flow_path[u];
    // A flow path belongs to the goal it was made for; once the job's goal is over 2 m from that
    // one, the path is dropped.
    if (!fp.empty() && std::sqrt(chord_sq(c.flow_goal[u], goal)) * R > 2.0) fp.clear();
    // The path is consumed from its back, which is the next point to walk to. At most one point
    // goes per tick, and when the last one goes the unit continues below without a path.
    if (!fp.empty() && ground_distance_m(fp.back(), c.normal[u]) <= 3.0) fp.pop_back();
    if (!fp.empty()) {
        sim.move_unit_toward(u, fp.back(), step);
        return;
    }
    const uint32_t still = c.still_ticks[u];
    if (still <= 90) {
        sim.move_unit_toward(u, goal, step);
        return;
    }
    // With still_ticks counting up, 91 to 269 use obstacle steering, 270 asks for a flow path, and
    // the next requests come at 450 and 630. If a request leaves the path empty, steering takes
    // that tick too.
    if ((still - 90) % 180 == 0) {
        sim.follow_flow_path(u, goal);
        if (!c.flow_path[u].empty()) {
            sim.move_unit_toward(u, c.flow_path[u].back(), step);
            return;
        }
    }
    walk_steering(sim, u, goal, step);
}

// Each group's units in index order, listed once per pass for the gap check and the swaps:
// neither pass gives a unit a group (the unit loop may only drop one, which both read anyway).
using GroupMates = std::unordered_map<uint32_t, std::vector<uint32_t>>;

// Dead units are listed as well, so readers must test liveness themselves. The kept pointer
// survives later insertions because an unordered_map does not move its elements when it rehashes.
GroupMates list_group_mates(const UnitColumns& c) {
    GroupMates out;
    std::vector<uint32_t>* last = nullptr;
    uint32_t last_group = 0;
    for (size_t u = 0; u < c.size(); u++) {
        const uint32_t g = c.group[u];
        if (g == 0) continue;
        if (last == nullptr || g != last_group) {
            last = &out[g];
            last_group = g;
        }
        last->push_back(static_cast<uint32_t>(u));
    }
    return out;
}

// Whether grid g filed unit v in one of the window's cells.
bool filed_in(const ClusterGrid& g, const GridWindow& w, uint32_t v) {
    if (v >= g.filed_cell.size()) return false;
    const uint64_t cell = g.filed_cell[v];
    for (uint64_t r = w.r0; r <= w.r1; r++) {
        // Unsigned subtraction tests both ends at once: a cell before the row's first one wraps to
        // a huge value. With dim 10, r 2, q0 3 and q1 5, cell 24 gives 1 and passes (limit 2),
        // cell 26 gives 3 and fails, cell 22 wraps and fails.
        if (cell - (r * g.dim + w.q0) <= w.q1 - w.q0) return true;
    }
    return false;
}

// Distance (m) to the nearest live group mate ahead within 2.2 m, or the largest f32.
float measure_gap(Simulation& sim, size_t u, const DVec3& travel, const GroupMates& mates) {
    UnitColumns& c = sim.units;
    const DVec3 p = c.normal[u];
    float gap = F32_MAX;
    constexpr double REACH_CHORD = 2.2 / R;
    auto consider = [&](uint32_t v) {
        if (v == u || !c.live(v) || c.group[v] != c.group[u]) return;
        const double ch = std::sqrt(chord_sq(p, c.normal[v]));
        if (ch > REACH_CHORD) return;
        const auto dir = tangent_part(p, c.normal[v]);
        // Only mates within about 32 degrees of the travel direction count as ahead; one at the
        // same spot has no direction and is skipped.
        if (!dir || glm::dot(*dir, travel) <= 0.85) return;
        gap = std::min(gap, static_cast<float>(ground_distance_m(p, c.normal[v])));
    };
    // The nearest gap is the same in any order: when the group is smaller than the window,
    // read the group's units that the window holds instead of the whole window.
    const auto w = near_window(sim, p);
    // A unit of group 0 has no list, so it reads the whole window, where its equal group number
    // matches it with other ungrouped units.
    const auto group = c.group[u] != 0 ? mates.find(c.group[u]) : mates.end();
    if (w && group != mates.end() && group->second.size() < w->grid->count(w->window)) {
        for (const uint32_t v : group->second) {
            if (filed_in(*w->grid, w->window, v)) consider(v);
        }
        return gap;
    }
    if (w) {
        w->grid->for_each_in(w->window, consider);
        return gap;
    }
    gridless_collect(sim, sim.neighbour_buffer);
    for (const uint32_t v : sim.neighbour_buffer) consider(v);
    return gap;
}

// A group's path with its length and its flow field, looked up once for a run of the group's
// units (they mostly follow one another by index): the unit loop changes none of them.
struct GroupLookup {
    bool filled = false;
    uint32_t group = 0;
    const std::vector<DVec3>* path = nullptr;
    double length = 0.0;
    const FlowField* field = nullptr;
};

const GroupLookup& look_up_group(const Simulation& sim, uint32_t group, GroupLookup& last) {
    // Misses are cached too, as null pointers, and `filled` tells an unused record from one for
    // group 0. The returned reference is the caller's record, overwritten by the next lookup of
    // another group.
    if (last.filled && last.group == group) return last;
    last = GroupLookup{true, group, nullptr, 0.0, nullptr};
    if (const auto path = sim.group_paths.find(group); path != sim.group_paths.end()) {
        last.path = &path->second;
        last.length = path_length(path->second);
    }
    if (const auto f = sim.flow_fields.find(group); f != sim.flow_fields.end()) last.field = &f->second;
    return last;
}

// A walker whose way is blocked reads its group's flow field at its own cell, a line of a field
// far larger than the cache, and mostly again the next tick: the unit loop asks for the line of a
// unit this many places ahead that read its field the tick before.
constexpr size_t FIELD_AHEAD = 8;

void prefetch_field_cell(const Simulation& sim, size_t u, GroupLookup& lookup) {
    const UnitColumns& c = sim.units;
    // plain_move stores the following tick when it turns to the field, so equality here means the
    // unit did so on the previous tick. The bounds test also lets the caller pass indices past the
    // last unit.
    if (u >= sim.field_read_tick.size() || sim.field_read_tick[u] != sim.tick || c.group[u] == 0) return;
    const FlowField* field = look_up_group(sim, c.group[u], lookup).field;
    if (field == nullptr) return;
    if (const auto cell = field->cell_of(c.normal[u])) __builtin_prefetch(&field->dirs[*cell]);
}

// A move that is not a job: along the group path, yielding to mates ahead, dropped when stalled.
void plain_move(Simulation& sim, size_t u, double step, const GroupMates& mates, GroupLookup& last_group) {
    UnitColumns& c = sim.units;
    const DVec3 p = c.normal[u];
    DVec3 goal = c.move_target[u];
    bool following = false;
    const FlowField* field = nullptr;
    if (c.group[u] != 0) {
        const GroupLookup& group = look_up_group(sim, c.group[u], last_group);
        if (group.path != nullptr) {
            const double l = group.length;
            if (l > 1e-9) {
                const double remaining_m = (l - c.path_progress[u]) * R;
                // The shared path is followed until its remaining length falls to the arrive
                // radius or 45 m, whichever is larger; from there the unit heads for its own move
                // target.
                if (remaining_m > std::max(c.arrive_radius[u], 45.0)) {
                    const double pp = c.path_progress[u];
                    const auto [pt, t] = point_along_path(*group.path, pp + 12.0 * M);
                    // The dot product is the unit's signed distance from the look-ahead point
                    // along the path. From progress 100 m the point lies at 112 m: a unit 9 m
                    // short of it advances to 103 m, one 15 m short would give 97 m and keeps 100
                    // m. Progress never falls here and is capped at the path's length.
                    c.path_progress[u] = std::min(std::max(pp, pp + 12.0 * M + glm::dot(p - pt, t)), l);
                    const auto side = try_normalize(glm::cross(pt, t));
                    // The look-ahead point is shifted sideways by the unit's lane; without a
                    // sideways vector the unit aims at the path itself.
                    goal = normalize(pt + c.lane_offset[u] * side.value_or(DVec3(0.0)));
                    following = true;
                }
            }
        }
        field = group.field;
    }
    const DVec3 travel = tangent_direction(p, goal);
    // Index and tick parity let half the units measure per tick; the others use the gap stored on
    // the tick before.
    if (((u ^ sim.tick) & 1) != 0) c.gap_ahead[u] = measure_gap(sim, u, travel, mates);
    const float gap = c.gap_ahead[u];
    // Two thresholds prevent flicker: a unit stops below 1.7 m and walks again only from 2.1 m, so
    // at 1.9 m it keeps whichever state it had. These returns come before the stall count, so
    // waiting for a mate does not age the move.
    if (c.yielding[u] != 0) {
        if (gap < 2.1f) {
            sim.stats[STAT_YIELD_STOPS] = sat_add(sim.stats[STAT_YIELD_STOPS], uint64_t{1});
            c.state[u] = UNIT_IDLE;
            return;
        }
        c.yielding[u] = 0;
    } else if (gap < 1.7f) {
        c.yielding[u] = 1;
        sim.stats[STAT_YIELD_STOPS] = sat_add(sim.stats[STAT_YIELD_STOPS], uint64_t{1});
        c.state[u] = UNIT_IDLE;
        return;
    }
    // The step shrinks smoothly between stopping and free walking: a gap of 2.0 m gives a factor
    // of 0.6, 2.2 m gives 1, and close to 1.7 m the floor of 0.15 keeps the unit creeping.
    if (gap < 2.2f) step *= std::min(1.0, std::max((static_cast<double>(gap) - 1.7) * 2.0, 0.15));
    if (!following) {
        const float d = static_cast<float>(std::sqrt(chord_sq(p, c.move_target[u])) * R);
        // Progress means beating the best distance so far by more than 5 cm, so jostling back and
        // forth still counts as a stall.
        if (d + 0.05f < c.best_goal_dist[u]) {
            c.best_goal_dist[u] = d;
            c.stall_ticks[u] = 0;
        } else {
            c.stall_ticks[u] = sat_add(c.stall_ticks[u], uint16_t{1});
        }
        const bool near = c.group[u] != 0 ? ground_distance_m(p, c.group_target[u]) < c.arrive_radius[u]
                                          : ground_distance_m(p, c.move_target[u]) < 25.0;
        // A stall ends the move only near the destination, measured from the group's common target
        // for grouped units. Farther out the unit keeps trying however long it has been stuck.
        if (near && c.stall_ticks[u] >= 46) {
            c.stall_ticks[u] = 0;
            c.has_move[u] = 0;
            c.state[u] = UNIT_IDLE;
            return;
        }
    }
    if (following || ground_distance_m(p, c.group_target[u]) <= std::max(c.arrive_radius[u], 45.0)) {
        const std::vector<Circle>& circles = c.contacts[u];
        if (!circles.empty()) {
            bool blocked = false;
            uint64_t tested = 0;
            for (const Circle& k : circles) {
                tested++;
                if (near_arc(p, goal, k.centre, k.radius + sim.unit_radius)) {
                    blocked = true;
                    break;
                }
            }
            sim.stats[STAT_PATH_TESTS] = sat_add(sim.stats[STAT_PATH_TESTS], uint64_t{1});
            sim.stats[STAT_PATH_CIRCLES] = sat_add(sim.stats[STAT_PATH_CIRCLES], tested);
            if (blocked && field != nullptr) {
                // Recorded even if the sample below yields nothing; the value is the next tick so
                // that the prefetch finds it then.
                if (u < sim.field_read_tick.size()) sim.field_read_tick[u] = sim.tick + 1;
                if (const auto dir = field->sample(p)) {
                    // The lane offset becomes a sideways lean, so units do not merge into one file
                    // in the field: 3 m gives 0.25, while 6 m would give 0.5 and is clamped to
                    // 0.45.
                    const double bias = std::clamp(c.lane_offset[u] * R / 12.0, -0.45, 0.45);
                    const auto across = try_normalize(glm::cross(p, *dir));
                    const DVec3 w = normalize(*dir + bias * across.value_or(DVec3(0.0)));
                    sim.move_unit_along(u, w, step);
                    return;
                }
            }
        }
    }
    sim.move_unit_toward(u, goal, step);
}

void commanded_unit(Simulation& sim, size_t u, double step, double turn, const GroupMates& mates,
                    GroupLookup& last_group) {
    UnitColumns& c = sim.units;
    // Order is priority: freeing a jammed unit precedes attack orders, and those precede the move.
    if (sim.unjam_step(u, step)) return;
    if (attack_unit_order(sim, u, step, turn)) return;
    if (attack_building_order(sim, u, step, turn)) return;
    if (c.has_move[u] != 0) {
        // An arriving unit does not return: it may still fire or settle into its slot this tick. A
        // unit still on its way returns below and never reaches auto_fire.
        if (chord_sq(c.normal[u], c.move_target[u]) <= sim.arrive_tolerance_sq) {
            c.has_move[u] = 0;
            c.state[u] = UNIT_IDLE;
        } else {
            c.state[u] = UNIT_MOVING;
            const bool job = c.gather_deposit[u] >= 0 || c.workshop_shift[u] >= 0 || c.build_site[u] >= 0 ||
                             c.fuel_slot[u] >= 0 || c.isru_from[u] != -1;
            if (job) job_move(sim, u, c.move_target[u], step);
            else plain_move(sim, u, step, mates, last_group);
            return;
        }
    }
    if (auto_fire(sim, u, step, turn)) return;
    // A grouped unit without a move that stands over 2.2 m from its slot, for example after being
    // pushed, drifts back at 0.4 of the walking step.
    if (c.group[u] != 0 && c.gather_deposit[u] < 0 && c.workshop_shift[u] < 0 && c.build_site[u] < 0 &&
        std::sqrt(chord_sq(c.normal[u], c.move_target[u])) > 2.2 * M) {
        // A slot that overlaps a contact circle cannot be stood on; without this test the unit
        // would press against the obstacle forever.
        bool inside = false;
        for (const Circle& k : c.contacts[u]) {
            inside = inside || ground_angle(c.move_target[u], k.centre) < k.radius + sim.unit_radius;
        }
        if (!inside) {
            c.state[u] = UNIT_MOVING;
            sim.move_unit_toward(u, c.move_target[u], 0.4 * step);
            return;
        }
    }
    c.state[u] = UNIT_IDLE;
}

void unmanaged_unit(Simulation& sim, size_t u, double step, double turn) {
    UnitColumns& c = sim.units;
    if (sim.unjam_step(u, step)) return;
    if (enemy_chase(sim, u, step, turn)) return;
    const DVec3 home = sim.home_sites[c.faction[u] == 0 ? 0 : 1];
    // Inside 14 m the unit rests, so those gathered at home do not all press toward one point.
    if (ground_distance_m(c.normal[u], home) > 14.0) {
        c.state[u] = UNIT_MOVING;
        sim.move_unit_toward(u, home, step);
    } else {
        c.state[u] = UNIT_IDLE;
    }
}

}  // namespace

void run_group_bookkeeping(Simulation& sim) {
    if (sim.group_progress.empty()) return;
    const UnitColumns& c = sim.units;
    // The slowest live moving member determines a group's progress; a group absent from this map
    // has no such member left.
    std::map<uint32_t, double> smallest;
    // A group's units mostly lie one after another: the last group's entry is kept at hand.
    uint32_t last_group = 0;
    double* last_smallest = nullptr;
    for (size_t u = 0; u < c.size(); u++) {
        if (c.has_move[u] == 0 || c.group[u] == 0 || !c.live(u)) continue;
        // The pointer is set only for a group already found in group_progress, so this shortcut
        // may skip that check. Inserting into a std::map leaves it valid.
        if (last_smallest != nullptr && c.group[u] == last_group) {
            *last_smallest = std::min(*last_smallest, c.path_progress[u]);
            continue;
        }
        if (!sim.group_progress.contains(c.group[u])) continue;
        auto [it, fresh] = smallest.try_emplace(c.group[u], c.path_progress[u]);
        if (!fresh) it->second = std::min(it->second, c.path_progress[u]);
        last_group = c.group[u];
        last_smallest = &it->second;
    }
    for (auto it = sim.group_progress.begin(); it != sim.group_progress.end();) {
        const auto s = smallest.find(it->first);
        if (s != smallest.end()) {
            // Progress only rises: with 0.3 stored, a smallest value of 0.1 leaves 0.3.
            it->second = std::max(it->second, s->second);
            ++it;
        } else {
            sim.group_paths.erase(it->first);
            sim.flow_fields.erase(it->first);
            it = sim.group_progress.erase(it);
        }
    }
}

void run_group_swaps(Simulation& sim) {
    UnitColumns& c = sim.units;
    std::vector<uint32_t> near;
    std::vector<uint64_t> in_window;
    const GroupMates mates = list_group_mates(c);
    constexpr double MIN_GAIN = 0.5 / R;
    for (size_t u = 0; u < c.size(); u++) {
        // A unit seeks a partner every tenth tick, staggered by index: at tick 7 these are units
        // 3, 13, 23 and so on.
        if ((sim.tick + u) % 10 != 0 || !swap_candidate(c, u)) continue;
        const DVec3 pu = c.normal[u];
        const DVec3 tu = c.move_target[u];
        const double own_chord = glm::length(pu - tu);
        std::optional<size_t> winner;
        double best = MIN_GAIN;
        auto consider = [&](uint32_t v) {
            if (v == u || !swap_candidate(c, v) || c.group[v] != c.group[u]) return;
            const DVec3 pv = c.normal[v];
            const DVec3 tv = c.move_target[v];
            // The gain is the total chord saved by the pair: two units each 10 m from their
            // targets that would be 4 m and 5 m away after trading gain 11 m. It must exceed 0.5
            // m, and on equal gains the first partner found stays.
            const double gain = own_chord + glm::length(pv - tv) - glm::length(pu - tv) - glm::length(pv - tu);
            if (gain > best) {
                best = gain;
                winner = v;
            }
        };
        // A group smaller than the window: its units that the window holds, put in the
        // window's order (cell by cell, then by index) so that ties fall the same way.
        const auto w = near_window(sim, pu);
        const auto group = mates.find(c.group[u]);
        if (w && group != mates.end() && group->second.size() < w->grid->count(w->window)) {
            in_window.clear();
            for (const uint32_t v : group->second) {
                if (filed_in(*w->grid, w->window, v)) {
                    // The cell sits in the high 32 bits and the unit in the low ones, so sorting
                    // the keys orders by cell first and the cast below recovers the unit.
                    in_window.push_back(static_cast<uint64_t>(w->grid->filed_cell[v]) << 32 | v);
                }
            }
            std::sort(in_window.begin(), in_window.end());
            for (const uint64_t key : in_window) consider(static_cast<uint32_t>(key));
        } else if (w) {
            w->grid->for_each_in(w->window, consider);
        } else {
            gridless_collect(sim, near);
            for (const uint32_t v : near) consider(v);
        }
        if (!winner) continue;
        const size_t v = *winner;
        std::swap(c.move_target[u], c.move_target[v]);
        std::swap(c.formation_offset[u], c.formation_offset[v]);
        // The move flag travels with the target, so a unit that has arrived can take over its
        // mate's unfinished move. Path progress and lane stay, since they describe the unit's own
        // walk.
        std::swap(c.has_move[u], c.has_move[v]);
        for (size_t w : {u, v}) {
            c.stall_ticks[w] = 0;
            // The old best distance refers to the old target; kept, it could make a unit with a
            // farther new target look stalled.
            c.best_goal_dist[w] = F32_MAX;
        }
        sim.stats[STAT_DESTINATION_SWAPS] = sat_add(sim.stats[STAT_DESTINATION_SWAPS], uint64_t{1});
    }
}

void run_save_positions(Simulation& sim) {
    UnitColumns& c = sim.units;
    // This must run before units move: facing later derives each unit's displacement from these
    // positions.
    c.prev_normal = c.normal;
    std::fill(c.damage_taken.begin(), c.damage_taken.end(), 0.0f);
    sim.building_damage.assign(sim.buildings.size(), 0.0f);
}

void run_unit_loop(Simulation& sim, float dt) {
    UnitColumns& c = sim.units;
    const double step = sim.walk_speed * static_cast<double>(dt);
    const double turn = std::min(sim.turn_rate * static_cast<double>(dt), 1.0);
    const GroupMates mates = list_group_mates(c);
    GroupLookup last_group;
    GroupLookup ahead_group;
    sim.field_read_tick.resize(c.size(), 0);
    for (size_t u = 0; u < c.size(); u++) {
        prefetch_field_cell(sim, u + FIELD_AHEAD, ahead_group);
        // Each unit's contact circles lie in a list of their own: ask for a later unit's ahead of
        // its turn.
        if (u + CONTACTS_AHEAD < c.size()) __builtin_prefetch(c.contacts[u + CONTACTS_AHEAD].data());
        if (!c.live(u)) continue;
        // Done before the rider check, so weapons also cool down aboard a hopper.
        if (c.weapon_cooldown[u] > 0.0f) c.weapon_cooldown[u] = std::max(c.weapon_cooldown[u] - dt, 0.0f);
        // A rider stays inside its hopper until it is unloaded, whatever orders it holds.
        if (c.aboard[u] != 0) continue;
        if (c.avatar[u] != 0) {
            const bool fired = avatar_fire(sim, u);
            const int fwd = c.avatar_fwd[u];
            const int strafe = c.avatar_strafe[u];
            if (fwd != 0 || strafe != 0) {
                const DVec3 h = c.heading[u];
                const DVec3 right = normalize(glm::cross(h, c.normal[u]));
                // Normalising the sum keeps diagonal walking at the same step as straight walking.
                sim.move_unit_along(u, normalize(static_cast<double>(fwd) * h + static_cast<double>(strafe) * right),
                                    step);
            }
            // Between shots the unit still shows as fighting, as long as its cooldown runs and it
            // holds a shot target.
            if (fired || (c.weapon_cooldown[u] > 0.0f && c.shot_target[u] >= 0)) c.state[u] = UNIT_FIGHTING;
            else c.state[u] = (fwd != 0 || strafe != 0) ? UNIT_MOVING : UNIT_IDLE;
            continue;
        }
        if (commanded(sim, u)) commanded_unit(sim, u, step, turn, mates, last_group);
        else unmanaged_unit(sim, u, step, turn);
    }
}

}  // namespace vesk::simulation

#include "simulation/movement/separation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/movement/locomotion.h"
#include "simulation/movement/fine_index.h"
#include "simulation/movement/neighbours.h"
#include "simulation/simulation.h"

namespace vesk::simulation {

namespace {

// About 0.08 m of motion: below it a unit keeps its heading.
constexpr double MIN_TURN_DISPLACEMENT_SQ = 5.570686230858682e-16;
// Relative margin of a separation search's bound over the pushes it must find.
constexpr double PUSH_BOUND_SLACK = 1e-9;
// How many units ahead the final move asks for contact circles.
constexpr size_t SEPARATION_CONTACTS_AHEAD = 8;

DVec3 tangential(const DVec3& p, const DVec3& v) { return v - p * glm::dot(v, p); }

// Riders wait inside their hopper: they neither push nor are pushed.
bool separation_on_ground(const UnitColumns& c, size_t u) { return c.live(u) && c.aboard[u] == 0; }

// The port whose dock unit u is being served at, when it lies inside the building.
const Port* inset_service_port(const Simulation& sim, size_t u) {
    const UnitColumns& c = sim.units;
    if (c.service[u] == 0 || c.exiting[u] != 0 || !sim.valid_port(c.endpoint[u])) return nullptr;
    const Port& port = sim.ports[static_cast<size_t>(c.endpoint[u])];
    return port.inset > 0.0 ? &port : nullptr;
}

// What a push reads of the unit pushing.
struct Pusher {
    double slope_factor = 1.0;
    uint32_t group = 0;
    uint8_t faction = 0;
};

Pusher pusher_of(const UnitColumns& c, size_t v) { return Pusher{c.slope_factor[v], c.group[v], c.faction[v]}; }

// What a push reads of a unit, pushed or pushing. In the single grid's search one record per
// unit of the fine index, in its order, where a unit's pushers lie close by: one cache line
// instead of columns read all over.
struct PushUnit {
    DVec3 position{0.0};
    DVec3 heading{0.0};
    double slope_factor = 1.0;
    uint32_t group = 0;
    uint8_t faction = 0;
    bool moving = false;
    bool ground = false;
    Pusher pusher() const { return Pusher{slope_factor, group, faction}; }
};

PushUnit push_unit_of(const UnitColumns& c, size_t u) {
    return PushUnit{c.normal[u], c.heading[u], c.slope_factor[u], c.group[u], c.faction[u], c.has_move[u] != 0,
                    separation_on_ground(c, u)};
}

// Adds to `sum` the push on u of a unit on the ground (v) at the squared chord d_sq, standing
// at q; s is the pair's spacing on flat ground, reach_sq the farthest squared chord that pushes.
// Inlined: it runs for every pair and its arguments stay in registers.
[[gnu::always_inline]] inline void add_push(const PushUnit& u, const Pusher& v, double d_sq, const DVec3& q,
                                             double s, double reach_sq, DVec3& sum) {
    if (!(d_sq < reach_sq) || !(d_sq > 1e-24)) return;
    const DVec3& p = u.position;
    const double chord = std::sqrt(d_sq);
    const double need = s * (u.slope_factor + v.slope_factor) / 2.0;
    if (chord >= need) return;
    const DVec3 t = tangential(p, q);
    const double tl = glm::length(t);
    const DVec3 dir = tl < 1e-12 ? tangent_basis(p).east : t / tl;
    double weight = 1.0;
    if (u.moving && v.group == u.group && v.faction == u.faction) {
        const double ahead = glm::dot(dir, u.heading);
        weight = ahead > 0.25 ? 1.0 : (ahead >= -0.25 ? 0.5 : 0.06);
    }
    sum -= weight * (need - chord) * dir;
}

// What each window of a grid holds, for every window at once: the cell sizes summed over the
// rows above and the columns to the left, so that a window's count takes four reads instead of
// nine list sizes. Exact: integer sums.
struct WindowCounts {
    uint64_t side = 0;  // dim + 1
    std::vector<uint64_t> above_left;

    void fill(const ClusterGrid& g) {
        side = g.dim + 1;
        above_left.assign(static_cast<size_t>(side * side), 0);
        for (uint64_t r = 0; r < g.dim; r++) {
            uint64_t row_sum = 0;
            for (uint64_t q = 0; q < g.dim; q++) {
                row_sum += g.cells[static_cast<size_t>(r * g.dim + q)].size();
                above_left[static_cast<size_t>((r + 1) * side + q + 1)] =
                    above_left[static_cast<size_t>(r * side + q + 1)] + row_sum;
            }
        }
    }
    uint64_t count(const GridWindow& w) const {
        auto at = [&](uint64_t r, uint64_t q) { return above_left[static_cast<size_t>(r * side + q)]; };
        return at(w.r1 + 1, w.q1 + 1) - at(w.r0, w.q1 + 1) - at(w.r1 + 1, w.q0) + at(w.r0, w.q0);
    }
};

}  // namespace

void run_facing(Simulation& sim, float dt) {
    UnitColumns& c = sim.units;
    const double walk_step = std::max(sim.walk_speed * static_cast<double>(dt), 1e-12);
    const float ease = std::min(9.0f * dt, 1.0f);
    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u)) continue;
        const DVec3 disp = tangential(c.normal[u], c.normal[u] - c.prev_normal[u]);
        double target = 0.0;
        const auto& ready = sim.factions[c.faction[u] == 0 ? 0 : 1].build_site_ready;
        const int32_t site = c.build_site[u];
        if (site >= 0 && static_cast<size_t>(site) < ready.size() && ready[static_cast<size_t>(site)] == 1) {
            target = 1.0;
        } else if (c.avatar[u] != 0) {
            target = std::min(glm::length(disp) / walk_step, 1.0);
        } else if (c.state[u] == UNIT_MOVING) {
            double along = glm::dot(disp, c.heading[u]) / walk_step;
            const Port* port = inset_service_port(sim, u);
            if (port != nullptr && port->side == 1) along = std::abs(along);
            target = std::clamp(along, 0.0, 1.0);
        }
        c.anim_speed[u] += ease * (static_cast<float>(target) - c.anim_speed[u]);
    }
    std::fill(c.targeted.begin(), c.targeted.end(), uint8_t{0});
    for (size_t u = 0; u < c.size(); u++) {
        const int32_t t = c.attack_unit[u];
        if (c.live(u) && c.faction[u] == 0 && t >= 0 && static_cast<size_t>(t) < c.size()) c.targeted[t] = 1;
    }
    const double turn = std::min(9.0 * static_cast<double>(dt), 0.5);
    for (size_t u = 0; u < c.size(); u++) {
        if (!c.live(u) || c.avatar[u] != 0) continue;
        const DVec3 p = c.normal[u];
        if (const Port* port = inset_service_port(sim, u)) {
            c.heading[u] = turn_heading_toward(p, c.heading[u], -port->axis, turn);
            continue;
        }
        const DVec3 disp = tangential(p, p - c.prev_normal[u]);
        if (glm::dot(disp, disp) > MIN_TURN_DISPLACEMENT_SQ) {
            c.heading[u] = turn_heading_toward(p, c.heading[u], disp, turn);
        }
    }
}

void run_separation(Simulation& sim) {
    UnitColumns& c = sim.units;
    const double s = 2.0 * std::sin(sim.unit_radius);
    const double reach_sq = (1.41 * s) * (1.41 * s);
    std::vector<uint32_t> near;
    std::vector<FineFind> found;
    std::vector<uint8_t> done;
    // Per entry of the index: its search reach and what a push reads of it, gathered in one
    // pass because each unit is found by several neighbours and its columns lie scattered.
    std::vector<double> entry_reach;
    std::vector<PushUnit> entry_source;
    WindowCounts window_counts;
    std::vector<FineIndex>& fine = sim.separation_index;
    for (int pass = 0; pass < 2; pass++) {
        std::fill(c.separation_push.begin(), c.separation_push.end(), DVec3(0.0));
        // The steepest ground any unit stands on bounds how far a push can reach: no pair
        // pushes beyond s times it (a little more, so that rounding never drops one).
        double steepest = 0.0;
        for (size_t u = 0; u < c.size(); u++) {
            const double f = c.slope_factor[u];
            // A NaN factor gives no bound: search the whole reach.
            if (separation_on_ground(c, u) && !(f <= steepest)) steepest = std::isnan(f) ? INFINITY : f;
        }
        const double longest_push = s * steepest * (1.0 + PUSH_BOUND_SLACK);
        const double search_m = longest_push >= 0.0 && longest_push < std::sqrt(reach_sq) ? longest_push
                                                                                        : std::sqrt(reach_sq);
        const double search_cap_sq = search_m * search_m;
        // Positions stand still while the pushes are summed: index them once per pass.
        fine.resize(sim.cluster_grids.size());
        for (size_t g = 0; g < fine.size(); g++) fine[g].build(sim.cluster_grids[g], c.normal, search_m * R);
        // The push on u of a unit on the ground (pusher) at the squared chord d_sq, standing at q.
        auto push_by = [&](size_t u, const Pusher& v, double d_sq, const DVec3& q) {
            add_push(push_unit_of(c, u), v, d_sq, q, s, reach_sq, c.separation_push[u]);
        };
        // v's push on u at the squared chord d_sq between them, v standing at q.
        auto push_from = [&](size_t u, uint32_t v, double d_sq, const DVec3& q) {
            if (v == u || !separation_on_ground(c, v)) return;
            push_by(u, pusher_of(c, v), d_sq, q);
        };
        auto push_from_unit = [&](size_t u, uint32_t v) {
            if (v == u || !separation_on_ground(c, v)) return;
            push_from(u, v, chord_sq(c.normal[u], c.normal[v]), c.normal[v]);
        };
        // Only units within reach add a push, and the index finds them all, in the window's order.
        // A pair at least `need` apart adds nothing: search only as far as the largest need
        // from u, a little beyond it so that rounding never drops a pair that pushes.
        auto search_sq_of = [&](size_t u) {
            const double bound = s * (c.slope_factor[u] + steepest) / 2.0 * (1.0 + PUSH_BOUND_SLACK);
            return bound >= 0.0 && bound * bound < search_cap_sq ? bound * bound : search_cap_sq;
        };
        auto push_from_found = [&](size_t u, const FineIndex& index) {
            for (const FineFind& f : found) {
                push_from(u, static_cast<uint32_t>(f.key), f.chord_sq, index.entries[f.entry].position);
            }
        };
        auto add_window_count = [&](const ClusterGrid& grid, const GridWindow& window) {
            // The counter keeps counting what the whole window holds.
            sim.stats[STAT_NEIGHBOURS] = sat_add(sim.stats[STAT_NEIGHBOURS], grid.count(window));
        };
        auto sum_gridless = [&](size_t u) {
            gridless_collect(sim, near);
            sim.stats[STAT_NEIGHBOURS] = sat_add(sim.stats[STAT_NEIGHBOURS], static_cast<uint64_t>(near.size()));
            for (const uint32_t v : near) push_from_unit(u, v);
        };
        auto sum_pushes = [&](size_t u) {
            const DVec3 p = c.normal[u];
            const auto w = near_window(sim, p);
            if (!w) {
                sum_gridless(u);
                return;
            }
            add_window_count(*w->grid, w->window);
            const FineIndex& index = fine[w->grid_index];
            if (!index.usable) {
                w->grid->for_each_in(w->window, [&](uint32_t v) { push_from_unit(u, v); });
                return;
            }
            index.near(*w->grid, w->window, p, search_sq_of(u), found);
            push_from_found(u, index);
        };
        // With a single grid, every indexed unit's finds come from one search over the pairs.
        auto sum_pushes_from_pairs = [&](const ClusterGrid& grid, FineIndex& index) {
            // A unit off the ground is neither searched from nor found.
            entry_reach.resize(index.entries.size());
            entry_source.resize(index.entries.size());
            // In filing order, which is unit order: the columns are read one after another.
            for (size_t k = 0; k < index.filed.size(); k++) {
                const FineEntry& e = index.filed[k];
                const uint32_t i = index.filed_slot[k];
                const uint32_t u = e.unit;
                const bool ground = separation_on_ground(c, u);
                entry_reach[i] = ground ? search_sq_of(u) : -1.0;
                // Field by field: a record built aside and copied whole is read back across its
                // separate stores, which stalls the copy.
                PushUnit& source = entry_source[i];
                source.position = e.position;
                source.heading = c.heading[u];
                source.slope_factor = c.slope_factor[u];
                source.group = c.group[u];
                source.faction = c.faction[u];
                source.moving = c.has_move[u] != 0;
                source.ground = ground;
            }
            index.near_each(entry_reach);
            window_counts.fill(grid);
            // In the index's order: a unit's pushers lie close by in it. Neighbours share a grid
            // cell and so the counter's window sum.
            bool counted = false;
            uint32_t counted_row = 0, counted_col = 0;
            uint64_t window_count = 0;
            for (size_t i = 0; i < index.entries.size(); i++) {
                const uint32_t u = index.entries[i].unit;
                const PushUnit& self = entry_source[i];
                if (done[u] != 0 || !self.ground) continue;
                done[u] = 1;
                const FineOwnCell& own = index.own[i];
                if (!own.on_grid) {
                    sum_gridless(u);
                    continue;
                }
                if (!counted || own.row != counted_row || own.col != counted_col) {
                    window_count = window_counts.count(grid.window({own.row, own.col}, 1));
                    counted = true, counted_row = own.row, counted_col = own.col;
                }
                sim.stats[STAT_NEIGHBOURS] = sat_add(sim.stats[STAT_NEIGHBOURS], window_count);
                // The pass began with every push zero and reaches each unit once.
                DVec3 sum(0.0);
                for (uint32_t k = index.each_starts[i]; k < index.each_starts[i + 1]; k++) {
                    const FineFind& f = index.each_finds[k];
                    const PushUnit& v = entry_source[f.entry];
                    if (!v.ground) continue;
                    add_push(self, v.pusher(), f.chord_sq, v.position, s, reach_sq, sum);
                }
                // Component by component, for the same reason as the gather above.
                DVec3& push = c.separation_push[u];
                push.x = sum.x;
                push.y = sum.y;
                push.z = sum.z;
            }
        };
        // Each unit sums only its own push, so the units may be taken in any order: first the
        // indexed ones, then any the index missed.
        done.assign(c.size(), 0);
        const bool single_grid = fine.size() == 1;
        for (FineIndex& index : fine) {
            if (!index.usable) continue;
            if (single_grid) {
                sum_pushes_from_pairs(sim.cluster_grids[0], index);
                continue;
            }
            for (size_t i = 0; i < index.entries.size(); i++) {
                const uint32_t u = index.entries[i].unit;
                if (done[u] != 0 || !separation_on_ground(c, u)) continue;
                done[u] = 1;
                sum_pushes(u);
            }
        }
        for (size_t u = 0; u < c.size(); u++) {
            if (done[u] == 0 && separation_on_ground(c, u)) sum_pushes(u);
        }
        for (size_t u = 0; u < c.size(); u++) {
            // Each unit's contact circles lie in a list of their own: ask for a later unit's
            // ahead of its turn.
            if (u + SEPARATION_CONTACTS_AHEAD < c.size()) __builtin_prefetch(c.contacts[u + SEPARATION_CONTACTS_AHEAD].data());
            if (!separation_on_ground(c, u)) continue;
            const DVec3 push = c.separation_push[u];
            if (!(glm::length(push) > 1e-15)) continue;
            const DVec3 p = c.normal[u];
            const DVec3 flat = tangential(p, push);
            const double fl = glm::length(flat);
            if (!(fl > 0.0)) continue;
            const DVec3 d = flat / fl;
            const double a = std::min(glm::length(push), sim.unit_radius);
            const DVec3 moved = normalize(p * std::cos(a) + d * std::sin(a));
            c.normal[u] = sim.resolve_contacts(moved, c.contacts[u], sim.docking_port_of(u));
        }
    }
}

}  // namespace vesk::simulation

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "simulation/movement/clusters.h"
#include "simulation/movement/locomotion.h"
#include "simulation/movement/separation.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 SEPARATION_SITE{0.3f, 0.5f, 0.8f};

DVec3 separation_east_of(const DVec3& p, double metres) {
    const double a = metres / R;
    return normalize(p * std::cos(a) + tangent_basis(p).east * std::sin(a));
}

size_t add_unit(Simulation& sim, const DVec3& p, uint32_t group, uint8_t has_move) {
    UnitRecord r;
    r.normal = p;
    r.prev_normal = p;
    r.move_target = separation_east_of(p, 100.0);
    r.has_move = has_move;
    r.group = group;
    r.heading = tangent_basis(p).east;
    sim.units.push(r);
    return sim.units.size() - 1;
}

// Signed metres moved east.
double moved_east(const DVec3& before, const DVec3& after) {
    return glm::dot(after - before, tangent_basis(before).east) * R;
}

}  // namespace

TEST(Separation, RearOfAWalkingLineIsPushedBackFrontBarelyForward) {
    Simulation sim = Simulation::create(0, 5, SEPARATION_SITE);
    sim.units.state[0] = UNIT_DEAD;
    const DVec3 p = normalize(DVec3(SEPARATION_SITE));
    const DVec3 q = separation_east_of(p, 1.0);  // 0.8 m overlap of two 0.9 m bodies
    const size_t rear = add_unit(sim, p, 4, 1);
    const size_t front = add_unit(sim, q, 4, 1);
    simulation::update_cluster_grids(sim.cluster_grids, sim.units);
    simulation::run_separation(sim);
    const double back = moved_east(p, sim.units.normal[rear]);
    const double fwd = moved_east(q, sim.units.normal[front]);
    EXPECT_LT(back, -0.5);
    EXPECT_GT(fwd, 0.0);
    // The first pass pushes the front unit 0.06 as hard as the rear one.
    EXPECT_LT(fwd, 0.2 * -back);
}

TEST(Separation, StandingUnitsArePushedApartEvenly) {
    Simulation sim = Simulation::create(0, 5, SEPARATION_SITE);
    sim.units.state[0] = UNIT_DEAD;
    const DVec3 p = normalize(DVec3(SEPARATION_SITE));
    const DVec3 q = separation_east_of(p, 1.0);
    const size_t a = add_unit(sim, p, 0, 0);
    const size_t b = add_unit(sim, q, 0, 0);
    simulation::update_cluster_grids(sim.cluster_grids, sim.units);
    simulation::run_separation(sim);
    EXPECT_NEAR(-moved_east(p, sim.units.normal[a]), moved_east(q, sim.units.normal[b]), 1e-3);
    EXPECT_GE(ground_distance_m(sim.units.normal[a], sim.units.normal[b]), 1.8 - 1e-6);
}

namespace {

// A fixed walk of pseudo-random numbers in [0, 1) (no library distribution).
struct SeparationWalk {
    uint64_t state = 0x2545f4914f6cdd1dULL;
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

DVec3 flat_part(const DVec3& p, const DVec3& v) { return v - p * glm::dot(v, p); }

// Both passes as the rule states them, unit by unit: every unit of the 3 × 3 cells around a
// unit's cell of the one grid, cell by cell and then by index, pushes it when nearer than the
// spacing its and the pusher's ground ask for; then each unit moves by its push. The pushes of
// the last pass are kept, as the step keeps them. Returns the neighbour counter: what each
// unit's window holds, summed over both passes.
uint64_t separate_by_the_rule(Simulation& sim) {
    uint64_t neighbours = 0;
    UnitColumns& c = sim.units;
    const ClusterGrid& grid = sim.cluster_grids.at(0);
    const double s = 2.0 * std::sin(sim.unit_radius);
    const double reach_sq = (1.41 * s) * (1.41 * s);
    for (int pass = 0; pass < 2; pass++) {
        std::vector<DVec3> push(c.size(), DVec3(0.0));
        for (size_t u = 0; u < c.size(); u++) {
            if (!c.live(u)) continue;
            const DVec3 p = c.normal[u];
            const auto cell = grid.locate(p);
            if (!cell) continue;
            grid.for_each_in(grid.window(*cell, 1), [&](uint32_t v) {
                neighbours++;
                if (v == u) return;
                const DVec3 q = c.normal[v];
                const DVec3 d = p - q;
                const double d_sq = glm::dot(d, d);
                if (!(d_sq < reach_sq) || !(d_sq > 1e-24)) return;
                const double chord = std::sqrt(d_sq);
                const double need = s * (c.slope_factor[u] + c.slope_factor[v]) / 2.0;
                if (chord >= need) return;
                const DVec3 t = flat_part(p, q);
                const DVec3 dir = t / glm::length(t);
                double weight = 1.0;
                if (c.has_move[u] != 0 && c.group[v] == c.group[u] && c.faction[v] == c.faction[u]) {
                    const double ahead = glm::dot(dir, c.heading[u]);
                    weight = ahead > 0.25 ? 1.0 : (ahead >= -0.25 ? 0.5 : 0.06);
                }
                push[u] -= weight * (need - chord) * dir;
            });
        }
        c.separation_push = push;
        for (size_t u = 0; u < c.size(); u++) {
            if (!c.live(u) || !(glm::length(push[u]) > 1e-15)) continue;
            const DVec3 p = c.normal[u];
            const DVec3 flat = flat_part(p, push[u]);
            const double a = std::min(glm::length(push[u]), sim.unit_radius);
            c.normal[u] = normalize(p * std::cos(a) + flat / glm::length(flat) * std::sin(a));
        }
    }
    return neighbours;
}

}  // namespace

// A dense crowd of 600 in three groups and two sides, on ground of varied steepness, numbered in
// no order of place, some walking and some standing: every unit ends both passes exactly where
// the rule taken unit by unit puts it, with exactly its push (the same pushes summed in the same
// order: a move of a fraction of a metre hides a push's last bits, the push itself does not).
// The neighbour counter counts what every unit's window holds.
TEST(Separation, CrowdMovesExactlyAsTheRuleUnitByUnit) {
    Simulation sim = Simulation::create(0, 5, SEPARATION_SITE);
    sim.units.state[0] = UNIT_DEAD;
    const DVec3 centre = normalize(DVec3(SEPARATION_SITE));
    const TangentBasis b = tangent_basis(centre);
    SeparationWalk walk;
    for (int k = 0; k < 600; k++) {
        const double east = walk.next() * 20.0 - 10.0;
        const double north = walk.next() * 20.0 - 10.0;
        const DVec3 p = normalize(centre + b.east * (east / R) + b.north * (north / R));
        const size_t u = add_unit(sim, p, static_cast<uint32_t>(k % 3 + 1), walk.next() < 0.7 ? 1 : 0);
        const double angle = walk.next() * 6.283185307179586;
        sim.units.heading[u] = normalize(b.east * std::cos(angle) + b.north * std::sin(angle));
        sim.units.slope_factor[u] = 1.0 + 0.4 * walk.next() * walk.next();
        sim.units.faction[u] = static_cast<uint8_t>(k % 5 == 0 ? 1 : 0);
    }
    simulation::update_cluster_grids(sim.cluster_grids, sim.units);
    ASSERT_EQ(sim.cluster_grids.size(), 1u);
    Simulation by_rule = sim;
    sim.stats[STAT_NEIGHBOURS] = 0;
    simulation::run_separation(sim);
    const uint64_t neighbours = separate_by_the_rule(by_rule);
    EXPECT_EQ(sim.stats[STAT_NEIGHBOURS], neighbours);
    size_t moved = 0;
    for (size_t u = 1; u < sim.units.size(); u++) {
        ASSERT_EQ(sim.units.separation_push[u], by_rule.units.separation_push[u]) << "unit " << u;
        ASSERT_EQ(sim.units.normal[u], by_rule.units.normal[u]) << "unit " << u;
        moved += sim.units.normal[u] != sim.units.prev_normal[u] ? 1 : 0;
    }
    EXPECT_GT(moved, 500u);
}

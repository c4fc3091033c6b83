#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "simulation/movement/clusters.h"
#include "simulation/movement/separation.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 SITE{0.3f, 0.5f, 0.8f};

DVec3 east_of(const DVec3& p, double metres) {
    const double a = metres / R;
    return normalize(p * std::cos(a) + tangent_basis(p).east * std::sin(a));
}

size_t add_unit(Simulation& sim, const DVec3& p, uint32_t group, uint8_t has_move) {
    UnitRecord r;
    r.normal = p;
    r.prev_normal = p;
    r.move_target = east_of(p, 100.0);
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
    Simulation sim = Simulation::create(0, 5, SITE);
    sim.units.state[0] = UNIT_DEAD;
    const DVec3 p = normalize(DVec3(SITE));
    const DVec3 q = east_of(p, 1.0);  // 0.8 m overlap of two 0.9 m bodies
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
    Simulation sim = Simulation::create(0, 5, SITE);
    sim.units.state[0] = UNIT_DEAD;
    const DVec3 p = normalize(DVec3(SITE));
    const DVec3 q = east_of(p, 1.0);
    const size_t a = add_unit(sim, p, 0, 0);
    const size_t b = add_unit(sim, q, 0, 0);
    simulation::update_cluster_grids(sim.cluster_grids, sim.units);
    simulation::run_separation(sim);
    EXPECT_NEAR(-moved_east(p, sim.units.normal[a]), moved_east(q, sim.units.normal[b]), 1e-3);
    EXPECT_GE(ground_distance_m(sim.units.normal[a], sim.units.normal[b]), 1.8 - 1e-6);
}

/*
 * Runs the unit loop and the group bookkeeping on small hand-built worlds and checks three
 * movement rules: slowing and stopping behind a group mate, giving up a stalled order, and keeping
 * progress per group. The tests write unit columns directly between steps to set up the next
 * situation. Column holds the two-unit case, and its walk refreshes the cluster grids before the
 * loop so that moved units are found where they now stand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "simulation/movement/clusters.h"
#include "simulation/movement/orders_step.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

constexpr float ORDERS_STEP_DT = 1.0f / 30.0f;
// Not of unit length (its squares add up to 0.98), so the tests normalise it before using it as a
// position.
const glm::vec3 ORDERS_STEP_SITE{0.3f, 0.5f, 0.8f};

DVec3 orders_step_east_of(const DVec3& p, double metres) {
    // The angle is metres / R, and p · cos a + east · sin a follows the great circle because east
    // is perpendicular to p.
    const double a = metres / R;
    return normalize(p * std::cos(a) + tangent_basis(p).east * std::sin(a));
}

Simulation orders_step_empty_world() {
    Simulation sim = Simulation::create(0, 5, ORDERS_STEP_SITE);
    // The created world already holds unit 0; marking it dead takes it out of play, and added
    // walkers start at index 1.
    sim.units.state[0] = UNIT_DEAD;
    return sim;
}

size_t add_walker(Simulation& sim, const DVec3& p, const DVec3& target, uint32_t group) {
    UnitRecord r;
    r.normal = p;
    r.prev_normal = p;
    r.move_target = target;
    r.group_target = target;
    r.has_move = 1;
    r.group = group;
    r.heading = tangent_basis(p).east;
    sim.units.push(r);
    return sim.units.size() - 1;
}

// Rear unit 1 walking east toward a far target with a group mate `gap` metres ahead.
struct Column {
    Simulation sim = orders_step_empty_world();
    DVec3 start = normalize(DVec3(ORDERS_STEP_SITE));
    size_t rear = 0;
    size_t front = 0;
    explicit Column(double gap) {
        const DVec3 goal = orders_step_east_of(start, 100.0);
        rear = add_walker(sim, start, goal, 7);
        front = add_walker(sim, orders_step_east_of(start, gap), goal, 7);
        sim.units.has_move[front] = 0;  // the mate ahead stands
    }
    // One unit loop on a tick where the rear unit measures its gap; metres walked.
    double walk() {
        sim.tick = 0;  // (1 XOR 0) is odd
        simulation::update_cluster_grids(sim.cluster_grids, sim.units);
        const DVec3 before = sim.units.normal[rear];
        simulation::run_unit_loop(sim, ORDERS_STEP_DT);
        return ground_distance_m(before, sim.units.normal[rear]);
    }
};

}  // namespace

TEST(Yield, SpeedBetweenOnePointSevenAndTwoPointTwoMetres) {
    const double full = 5.0 / 30.0;
    struct Row {
        double gap, share;
    };
    // The share follows (gap − 1.7) / 0.5, held between 0.15 and 1: 1.9 m gives 0.4, 1.75 m would
    // give 0.1 and is raised to 0.15, 2.3 m would give 1.2 and is cut to 1.
    const Row rows[] = {{1.75, 0.15}, {1.9, 0.4}, {2.0, 0.6}, {2.15, 0.9}, {2.3, 1.0}};
    for (const Row& row : rows) {
        Column col(row.gap);
        EXPECT_NEAR(col.walk(), full * row.share, 1e-6) << "gap " << row.gap;
        EXPECT_EQ(col.sim.units.yielding[col.rear], 0);
    }
}

TEST(Yield, StopsBelowOnePointSixAndResumesAtTwoPointOne) {
    Column col(1.6);
    EXPECT_EQ(col.walk(), 0.0);
    EXPECT_EQ(col.sim.units.yielding[col.rear], 1);
    EXPECT_EQ(col.sim.units.state[col.rear], UNIT_IDLE);
    // Still yielding while the gap stays below 2.1 m.
    col.sim.units.normal[col.front] = orders_step_east_of(col.start, 2.05);
    // A unit not yet yielding would walk at this gap with a share of 0.7, so standing still shows
    // that resuming needs more room than stopping.
    EXPECT_EQ(col.walk(), 0.0);
    EXPECT_EQ(col.sim.units.yielding[col.rear], 1);
    col.sim.units.normal[col.front] = orders_step_east_of(col.sim.units.normal[col.rear], 2.1);
    EXPECT_NEAR(col.walk(), 5.0 / 30.0 * 0.8, 1e-6);
    EXPECT_EQ(col.sim.units.yielding[col.rear], 0);
}

TEST(StalledMove, DroppedAfterFortySixTicksOnlyNearItsTarget) {
    struct Row {
        double target_m;
        bool dropped;
    };
    for (const Row row : {Row{20.0, true}, Row{30.0, false}}) {
        Simulation sim = orders_step_empty_world();
        const DVec3 p = normalize(DVec3(ORDERS_STEP_SITE));
        const size_t u = add_walker(sim, p, orders_step_east_of(p, row.target_m), 0);
        // No 0.05 m of progress counts: the best distance is already below anything reachable.
        sim.units.best_goal_dist[u] = 0.0f;
        for (int k = 0; k < 45; k++) {
            // Putting the unit back holds its distance at the row's value; otherwise 46 ticks of
            // 5/30 m would bring it about 7.7 m closer and the 30 m row would end near 22 m.
            sim.units.normal[u] = p;
            simulation::run_unit_loop(sim, ORDERS_STEP_DT);
        }
        EXPECT_EQ(sim.units.has_move[u], 1) << row.target_m;
        sim.units.normal[u] = p;
        simulation::run_unit_loop(sim, ORDERS_STEP_DT);
        EXPECT_EQ(sim.units.has_move[u] == 0, row.dropped) << row.target_m;
    }
}

TEST(GroupBookkeeping, GroupWithoutMovingMembersIsDropped) {
    Simulation sim = orders_step_empty_world();
    const DVec3 p = normalize(DVec3(ORDERS_STEP_SITE));
    const size_t a = add_walker(sim, p, orders_step_east_of(p, 50.0), 3);
    const size_t b = add_walker(sim, p, orders_step_east_of(p, 50.0), 4);
    sim.units.path_progress[a] = 2.0e-6;
    sim.units.has_move[b] = 0;
    // Group 3 rises to the 2.0e-6 of its moving unit; the only member of group 4 stands, so that
    // group loses both its progress and its path.
    sim.group_progress = {{3, 1.0e-6}, {4, 5.0e-6}};
    sim.group_paths[3] = {p};
    sim.group_paths[4] = {p};
    simulation::run_group_bookkeeping(sim);
    EXPECT_EQ(sim.group_progress.size(), 1u);
    EXPECT_EQ(sim.group_progress.at(3), 2.0e-6);
    EXPECT_FALSE(sim.group_paths.contains(4));
}

// Each kept group's progress rises to its slowest moving member, with the members in runs, mixed
// with other groups and with a group the bookkeeping does not know.
TEST(GroupBookkeeping, ProgressRisesToTheSlowestMemberOfEachGroup) {
    Simulation sim = orders_step_empty_world();
    const DVec3 p = normalize(DVec3(ORDERS_STEP_SITE));
    struct Member {
        uint32_t group;
        double progress;
        uint8_t moving;
    };
    const Member members[] = {{3, 4.0e-6, 1}, {3, 3.0e-6, 1}, {9, 1.0e-7, 1}, {3, 5.0e-6, 1},
                              {4, 8.0e-6, 1}, {3, 2.5e-6, 1}, {4, 7.0e-6, 1}, {4, 1.0e-7, 0}};
    for (const Member& m : members) {
        const size_t u = add_walker(sim, p, orders_step_east_of(p, 50.0), m.group);
        sim.units.path_progress[u] = m.progress;
        sim.units.has_move[u] = m.moving;
    }
    sim.group_progress = {{3, 1.0e-6}, {4, 7.5e-6}};
    sim.group_paths[3] = {p};
    sim.group_paths[4] = {p};
    simulation::run_group_bookkeeping(sim);
    // Group 9 must not gain an entry. In group 4 the slowest moving member has 7.0e-6, below the
    // stored 7.5e-6, so the stored value stays.
    ASSERT_EQ(sim.group_progress.size(), 2u);
    EXPECT_EQ(sim.group_progress.at(3), 2.5e-6);  // the slowest of four, met in two runs
    EXPECT_EQ(sim.group_progress.at(4), 7.5e-6);  // never lowered; the standing member does not count
}

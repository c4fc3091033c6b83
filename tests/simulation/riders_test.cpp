/*
 * Checks that a unit aboard a hopper is left out of combat, building work, pushing, clustering and
 * unjamming, and takes part again once unloaded. Most tests run the same Standoff twice, boarded
 * and on foot. The run on foot is the control: it proves that the scene would have affected the
 * unit.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glm/geometric.hpp>

#include "simulation/movement/clusters.h"
#include "simulation/simulation.h"
#include "simulation/hopper_world.h"

using namespace vesk;
using vesk::testing::chord_m;
using vesk::testing::HopperWorld;

namespace {

constexpr float RIDERS_DT = 1.0f / 30.0f;

// A side-0 unit by the pad, boarded or not, and a side-1 unit 5 m from it, both clear of
// the pad's own circle.
struct Standoff : HopperWorld {
    // These initialisers run before the constructor body, so both units exist before the pad and
    // its hopper are added. Boarding comes last because the command needs that hopper.
    size_t rider = spawn(at(25.0));
    size_t enemy = spawn(at(20.0), 1);
    explicit Standoff(bool aboard) {
        add_pad_with_hopper();
        sim.home_sites[1] = sim.units.normal[enemy];
        if (aboard) board();
    }
    void board() { run(cmd::HopperBoard{0, 0, {static_cast<uint32_t>(rider)}}); }
    void steps(int n) {
        for (int i = 0; i < n; i++) sim.step(RIDERS_DT);
    }
};

}  // namespace

TEST(Riders, ABoardedUnitAtWarNeitherFiresNorIsShotNorDrafted) {
    for (bool board : {true, false}) {
        Standoff w(board);
        w.sim.war = 1;
        // An unfinished building gives the side a construction site, so there is something to be
        // drafted for.
        w.add(BuildingKind::Warehouse, w.at(-40.0), 0, false);
        const DVec3 seat = w.sim.units.normal[w.rider];
        // On the ground the first step already drafts the unit and trades shots.
        w.steps(board ? 30 : 1);
        const UnitColumns& c = w.sim.units;
        if (board) {
            EXPECT_EQ(c.health[w.rider], 100.0f);
            EXPECT_EQ(c.health[w.enemy], 100.0f);
            EXPECT_EQ(c.shot_target[w.rider], -1);
            EXPECT_EQ(c.build_site[w.rider], -1);
            // Compared exactly: a rider must not be shifted even by a rounding error.
            EXPECT_EQ(c.normal[w.rider], seat);
        } else {
            EXPECT_LT(c.health[w.rider], 100.0f);
            EXPECT_GE(c.build_site[w.rider], 0);
        }
    }
}

// Ten steps at war aboard, then a second on the ground; damage on both sides shows that the
// exemption ends with the ride.
TEST(Riders, OnceUnloadedTheyFightAgain) {
    Standoff w(true);
    w.sim.war = 1;
    w.steps(10);
    w.run(cmd::HopperUnload{0});
    w.steps(30);
    EXPECT_LT(w.sim.units.health[w.rider], 100.0f);
    EXPECT_LT(w.sim.units.health[w.enemy], 100.0f);
}

TEST(Riders, NeitherPushNorArePushedNorClustered) {
    for (bool board : {true, false}) {
        Standoff w(board);
        // Only 0.3 m from the rider, close enough for two units on foot to push each other apart.
        const size_t mate = w.spawn(w.at(25.3));
        const DVec3 seat = w.sim.units.normal[w.rider];
        const DVec3 mate_at = w.sim.units.normal[mate];
        w.steps(3);
        const UnitColumns& c = w.sim.units;
        EXPECT_EQ(c.normal[w.rider] == seat, board);
        EXPECT_EQ(c.normal[mate] == mate_at, board);
        const std::vector<simulation::UnitCluster> clusters = simulation::find_clusters(c);
        ASSERT_EQ(clusters.size(), 1u);
        // On foot the enemy at 20 m, the rider and the mate form one cluster of 3; with the rider
        // aboard the other two remain.
        EXPECT_EQ(clusters[0].count, board ? 2u : 3u);
    }
}

TEST(Riders, ARiderAgainstAnObstacleIsNotUnjammed) {
    for (bool board : {true, false}) {
        Standoff w(false);
        // Takes the enemy out, so the obstacle is what acts on the rider.
        w.sim.units.state[w.enemy] = UNIT_DEAD;
        // A circle whose edge touches the rider's body.
        w.run(cmd::SetBuildings{{{w.at(27.0), 1.1 / R}}});
        w.steps(2);
        // The contact must exist before boarding, otherwise the boarded case would pass without
        // testing anything.
        ASSERT_EQ(w.sim.units.contacts_built[w.rider], 1);
        if (board) w.board();
        // Taken after boarding, so a move made by boarding itself does not count as unjamming.
        const DVec3 seat = w.sim.units.normal[w.rider];
        w.steps(200);
        const bool unjammed = glm::length(w.sim.units.unjam_dir[w.rider]) > 0.0 ||
                              chord_m(w.sim.units.normal[w.rider], seat) > 0.01;
        EXPECT_EQ(unjammed, !board);
    }
}

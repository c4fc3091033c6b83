/*
 * Checks that building indices held elsewhere stay right when a building leaves sim.buildings.
 * Indices above the removed one move down by one, lower ones stay, and an order that named the
 * removed building is cancelled. The tests write indices or damage by hand into a world of
 * identical warehouses and call remove_building; one calls renumber_building_indices alone, so the
 * building list itself is not part of that check.
 */
#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include "simulation/logistics/building_removal.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

Simulation world_with_buildings(size_t count, size_t units) {
    Simulation sim = Simulation::create(0, 7, glm::vec3(0.0f, 0.0f, 1.0f));
    // The buildings are alike and stand on one spot, as only their indices matter.
    for (size_t i = 0; i < count; i++) {
        sim.buildings.push_back(Building::create(BuildingKind::Warehouse, {0, 0, 1}, {1, 0, 0},
                                                 BuildingState::operational()));
    }
    while (sim.units.size() < units) sim.spawn_unit({0, 0, 1}, {0, 0, 1}, 0, 0.0);
    return sim;
}

}  // namespace

TEST(BuildingRemoval, AttackOrdersFollowAndTheRemovedTargetIsCancelled) {
    struct Row {
        int32_t before, after;
    };
    // Unit u takes row u; with 3 removed, 5 becomes 4 and 4 becomes 3, while 3 itself turns to -1.
    const Row rows[] = {{5, 4}, {3, -1}, {2, 2}, {-1, -1}, {4, 3}};
    Simulation sim = world_with_buildings(6, std::size(rows));
    for (size_t u = 0; u < std::size(rows); u++) sim.units.attack_building[u] = rows[u].before;
    simulation::remove_building(sim, 3);
    EXPECT_EQ(sim.buildings.size(), 5u);
    for (size_t u = 0; u < std::size(rows); u++) {
        EXPECT_EQ(sim.units.attack_building[u], rows[u].after) << "before " << rows[u].before;
    }
}

TEST(BuildingRemoval, IsruRouteAboveTheRemovedBuildingMovesDownWithoutRestartingService) {
    Simulation sim = world_with_buildings(8, 1);
    auto& c = sim.units;
    c.isru_from[0] = 2;
    c.isru_to[0] = 7;
    c.isru_substance[0] = 1;
    // Kind 10 is the leg to isru_to, so job_target must follow it from 7 to 6; service and phase
    // keep their progress.
    c.job_kind[0] = 10;
    c.job_target[0] = 7;
    c.service[0] = 30;
    c.phase[0] = 2;
    simulation::remove_building(sim, 6);
    EXPECT_EQ(c.isru_from[0], 2);
    EXPECT_EQ(c.isru_to[0], 6);
    EXPECT_EQ(c.job_kind[0], 10);
    EXPECT_EQ(c.job_target[0], 6);
    EXPECT_EQ(c.service[0], 30);
    EXPECT_EQ(c.phase[0], 2);
    EXPECT_EQ(c.isru_substance[0], 1);
}

TEST(BuildingRemoval, RemovingTheRoutesOwnBuildingCancelsItAndDropsTheIsruLoad) {
    Simulation sim = world_with_buildings(8, 2);
    auto& c = sim.units;
    for (size_t u = 0; u < 2; u++) {
        c.isru_from[u] = 4;
        c.isru_to[u] = 6;
        c.isru_substance[u] = 2;
        // Kind 9 is the leg to isru_from, here the building about to go.
        c.job_kind[u] = 9;
        c.job_target[u] = 4;
        c.service[u] = 12;
        c.load[u] = 5.0f;
    }
    c.load_kind[0] = 11;  // an ISRU load
    c.load_kind[1] = 1;   // not an ISRU load: kept
    simulation::remove_building(sim, 4);
    for (size_t u = 0; u < 2; u++) {
        EXPECT_EQ(c.isru_from[u], -1);
        EXPECT_EQ(c.isru_to[u], -1);
        EXPECT_EQ(c.isru_substance[u], 0);
        EXPECT_EQ(c.job_kind[u], 0);
        EXPECT_EQ(c.job_target[u], -1);
        EXPECT_EQ(c.service[u], 0);
    }
    EXPECT_EQ(c.load[0], 0.0f);
    EXPECT_EQ(c.load_kind[0], 0);
    EXPECT_EQ(c.load[1], 5.0f);
    EXPECT_EQ(c.load_kind[1], 1);
}

TEST(BuildingRemoval, SideStockSourceStaysAndOtherJobTargetsAreNotBuildings) {
    Simulation sim = world_with_buildings(8, 2);
    auto& c = sim.units;
    c.isru_from[0] = -2;  // the side's water
    c.isru_to[0] = 7;
    c.job_kind[0] = 10;
    c.job_target[0] = 7;
    c.job_kind[1] = 3;  // not an ISRU leg: its target is no building index
    c.job_target[1] = 7;
    // -2 is no index, so it must neither shift nor be taken for a removed building; 7 moves to 6
    // only where the job kind makes it a building.
    simulation::renumber_building_indices(sim, 3);
    EXPECT_EQ(c.isru_from[0], -2);
    EXPECT_EQ(c.isru_to[0], 6);
    EXPECT_EQ(c.job_target[0], 6);
    EXPECT_EQ(c.job_target[1], 7);
}

TEST(BuildingRemoval, PendingDamageEntryLeavesWithTheBuilding) {
    Simulation sim = world_with_buildings(3, 0);
    // One entry per building, in the same order. A stale entry would give the last building 2.0
    // instead of its own 3.0.
    sim.building_damage = {1.0f, 2.0f, 3.0f};
    simulation::remove_building(sim, 1);
    EXPECT_EQ(sim.building_damage, (std::vector<float>{1.0f, 3.0f}));
}

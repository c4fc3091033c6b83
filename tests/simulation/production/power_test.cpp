/*
 * Checks how limited power is shared out among buildings and when a fuel plant counts as near a
 * point. allocate_power takes supply, demand and priority records and returns one flag for each,
 * in input order, whatever order it served them in. fuel_plant_near filters a building list by
 * side, kind, state and straight-line distance on the unit sphere.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glm/geometric.hpp>

#include "simulation/production/power.h"

using namespace vesk;
using objects::PowerRecord;

namespace {

PowerRecord rec(BuildingKind k) {
    const BuildingSpec& s = spec(k);
    return {s.energy_supply, s.energy_use, s.power_priority};
}

const DVec3 C = normalize(DVec3(0.2, 0.4, 0.9));

DVec3 power_east_of(double metres) {
    return offset_on_sphere(C, tangent_basis(C).east, tangent_basis(C).north, metres / R, 0.0);
}

}  // namespace

TEST(AllocatePower, MainBaseFeedsAnExtractorButNotAlsoAFabricator) {
    std::vector<PowerRecord> r{rec(BuildingKind::MainBase), rec(BuildingKind::Extractor)};
    EXPECT_EQ(objects::allocate_power(r), (std::vector<uint8_t>{1, 1}));
    r.push_back(rec(BuildingKind::Fabricator));
    EXPECT_EQ(objects::allocate_power(r), (std::vector<uint8_t>{1, 1, 0}));
}

// The higher priority number is served first. Input order deliberately differs from serving order,
// which shows that the flags go back to the original positions.
TEST(AllocatePower, PriorityOrderThenIndexAndSmallerLaterConsumersStillFit) {
    // Reactor 500: warehouse 100, fabricator 150, factory 200 fit (450); a second factory does not.
    std::vector<PowerRecord> r{rec(BuildingKind::TessFactory), rec(BuildingKind::Reactor),
                               rec(BuildingKind::Fabricator), rec(BuildingKind::Warehouse)};
    EXPECT_EQ(objects::allocate_power(r), (std::vector<uint8_t>{1, 1, 1, 1}));
    r.push_back(rec(BuildingKind::TessFactory));
    EXPECT_EQ(objects::allocate_power(r), (std::vector<uint8_t>{1, 1, 1, 1, 0}));

    // A big consumer that does not fit is skipped; a later smaller one of lower priority fits.
    std::vector<PowerRecord> s{{100.0f, 0.0f, 0}, {150.0f ,0.0f, 0}};
    // Supply is 100 + 150 = 250, and the margin raises the limit to 250.001. Priority 25 is tried
    // before 10, so a refusal must not end the pass or the factory would stay dark.
    s.push_back({0.0f, 300.0f, 25});  // fuel plant: 300 > 250.001
    s.push_back({0.0f, 200.0f, 10});  // factory: fits
    EXPECT_EQ(objects::allocate_power(s), (std::vector<uint8_t>{1, 1, 0, 1}));

    // Equal priority: the earlier index is served first.
    std::vector<PowerRecord> t{{100.0f, 0.0f, 0}, {0.0f, 100.0f, 40}, {0.0f, 100.0f, 40}};
    EXPECT_EQ(objects::allocate_power(t), (std::vector<uint8_t>{1, 1, 0}));
}

TEST(AllocatePower, RecordsWithoutDemandStayPoweredAndTheMarginIsAThousandth) {
    EXPECT_TRUE(objects::allocate_power({}).empty());
    // With no supply at all, the margin is the whole budget. Priority 1 uses it up before priority
    // 0 gets its turn.
    std::vector<PowerRecord> r{{0.0f, 0.0f, 0}, {0.0f, 0.001f, 1}, {0.0f, 0.0005f, 0}};
    // total 0.001: the 0.001 consumer fits exactly, then 0.0005 no longer does.
    EXPECT_EQ(objects::allocate_power(r), (std::vector<uint8_t>{1, 1, 0}));
}

TEST(FuelPlantNear, OnlyOperationalPlantsOfTheSideStrictlyInsideTheChord) {
    std::vector<Building> list;
    Building plant = Building::create(BuildingKind::FuelPlant, power_east_of(100.0), tangent_basis(C).north,
                                      BuildingState::operational());
    const double chord = glm::length(plant.normal - C);
    list.push_back(plant);
    // The limit is stretched by one part in ten million, just enough to put the plant inside a
    // strict comparison that fails at equality.
    EXPECT_TRUE(simulation::fuel_plant_near(list, 0, C, chord * 1.0000001));
    EXPECT_FALSE(simulation::fuel_plant_near(list, 0, C, chord));  // exactly at the limit
    EXPECT_FALSE(simulation::fuel_plant_near(list, 1, C, 1.0));    // other side
    list[0].faction = 5;                                        // any non-zero byte is side 1
    EXPECT_TRUE(simulation::fuel_plant_near(list, 1, C, 1.0));
    EXPECT_TRUE(simulation::fuel_plant_near(list, 2, C, 1.0));
    list[0].faction = 0;
    list[0].state = BuildingState::construction(0.9f);
    EXPECT_FALSE(simulation::fuel_plant_near(list, 0, C, 1.0));
    // This reactor stands on the query point itself, so distance cannot be the reason for the
    // refusal.
    list[0] = Building::create(BuildingKind::Reactor, C, tangent_basis(C).north, BuildingState::operational());
    EXPECT_FALSE(simulation::fuel_plant_near(list, 0, C, 1.0));
    EXPECT_DOUBLE_EQ(simulation::PAD_FUEL_PLANT_CHORD * R, 250.0);
}

/*
 * sync_side_stores brings the contents of a side's operational store buildings into line with the
 * side's totals. A surplus goes into the buildings by free room, a deficit comes out by content,
 * and the total itself is corrected when the buildings cannot follow it. In these buildings store
 * holds regolith, feed_a metal and feed_b water, and each is balanced separately. The tests set
 * both sides of the balance by hand, sync once and compare.
 */
#include <gtest/gtest.h>

#include "simulation/simulation.h"
#include "simulation/site_world.h"
#include "simulation/logistics/store_sync.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

using World = vesk::fixtures::SiteWorld;
using vesk::fixtures::HALF_BUILT;

}  // namespace

TEST(StoreSync, SurplusIsSpreadOverTheStoresByFreeRoom) {
    World w;
    const size_t base = w.add(BuildingKind::MainBase, 0.0);
    const size_t wh = w.add(BuildingKind::Warehouse, 80.0);
    // The base holds up to 230 regolith and the warehouse 1000. Of the surplus of 60 the base gets
    // about 6.9 and the warehouse about 53.1.
    w.sim.buildings[base].store = 100.0f;
    w.sim.buildings[wh].store = 0.0f;
    w.sim.factions[0].resources.regolith = 160.0f;
    sync_side_stores(w.sim, 0);
    // 60 over free rooms 130 and 1000.
    EXPECT_NEAR(w.sim.buildings[base].store, 100.0 + 60.0 * 130.0 / 1130.0, 1e-3);
    EXPECT_NEAR(w.sim.buildings[wh].store, 60.0 * 1000.0 / 1130.0, 1e-3);
    EXPECT_NEAR(w.sim.factions[0].resources.regolith, 160.0, 1e-3);
}

TEST(StoreSync, WhatDoesNotFitLeavesTheTotal) {
    World w;
    const size_t base = w.add(BuildingKind::MainBase, 0.0);
    // Only 30 of the surplus of 100 regolith fits, so the total drops to 230. Metal has its own
    // limit of 250, already reached, so its total falls from 400 to 250.
    w.sim.buildings[base].store = 200.0f;
    w.sim.buildings[base].feed_a = 250.0f;
    w.sim.factions[0].resources.regolith = 300.0f;
    w.sim.factions[0].resources.metal = 400.0f;
    sync_side_stores(w.sim, 0);
    EXPECT_FLOAT_EQ(w.sim.buildings[base].store, 230.0f);
    EXPECT_FLOAT_EQ(w.sim.factions[0].resources.regolith, 230.0f);
    EXPECT_FLOAT_EQ(w.sim.buildings[base].feed_a, 250.0f);
    EXPECT_FLOAT_EQ(w.sim.factions[0].resources.metal, 250.0f);
}

TEST(StoreSync, DeficitIsTakenInProportionToContent) {
    World w;
    const size_t base = w.add(BuildingKind::MainBase, 0.0);
    const size_t wh = w.add(BuildingKind::Warehouse, 80.0);
    // The stores hold 400 against a total of 200, so 200 must go: 200 × 100 / 400 = 50 from the
    // base and 150 from the warehouse.
    w.sim.buildings[base].feed_b = 100.0f;
    w.sim.buildings[wh].feed_b = 300.0f;
    w.sim.factions[0].resources.water = 200.0f;
    sync_side_stores(w.sim, 0);
    EXPECT_NEAR(w.sim.buildings[base].feed_b, 50.0, 1e-3);
    EXPECT_NEAR(w.sim.buildings[wh].feed_b, 150.0, 1e-3);
    EXPECT_NEAR(w.sim.factions[0].resources.water, 200.0, 1e-3);
}

TEST(StoreSync, NegativeTotalEmptiesTheStoresAndEndsAtZero) {
    World w;
    const size_t base = w.add(BuildingKind::MainBase, 0.0);
    w.sim.buildings[base].store = 100.0f;
    // The deficit is 105 but only 100 is held, so both the store and the total stop at 0 instead
    // of going negative.
    w.sim.factions[0].resources.regolith = -5.0f;
    sync_side_stores(w.sim, 0);
    EXPECT_FLOAT_EQ(w.sim.buildings[base].store, 0.0f);
    EXPECT_FLOAT_EQ(w.sim.factions[0].resources.regolith, 0.0f);

    // Already empty stores: the negative total still reads as nothing held.
    w.sim.factions[0].resources.regolith = -5.0f;
    sync_side_stores(w.sim, 0);
    EXPECT_FLOAT_EQ(w.sim.factions[0].resources.regolith, 0.0f);
}

TEST(StoreSync, SidesWithoutOperationalStoresAndOtherSidesAreLeftAlone) {
    World w;
    // A building still under construction does not count as a store, and the warehouse belongs to
    // side 1. Side 0 therefore has nothing to balance against, and even its negative total stays,
    // unlike in the test above.
    const size_t site = w.add(BuildingKind::MainBase, 0.0, 0.0, 0, HALF_BUILT);
    const size_t foreign = w.add(BuildingKind::Warehouse, 80.0, 0.0, 1);
    w.sim.buildings[site].store = 10.0f;
    w.sim.buildings[foreign].store = 10.0f;
    w.sim.factions[0].resources.regolith = -5.0f;
    sync_side_stores(w.sim, 0);
    EXPECT_FLOAT_EQ(w.sim.factions[0].resources.regolith, -5.0f);
    EXPECT_FLOAT_EQ(w.sim.buildings[site].store, 10.0f);
    EXPECT_FLOAT_EQ(w.sim.buildings[foreign].store, 10.0f);
}

TEST(StoreSync, SmallDifferencesAreIgnored) {
    World w;
    const size_t base = w.add(BuildingKind::MainBase, 0.0);
    w.sim.buildings[base].store = 100.0f;
    // The gap of 0.0005 is many float steps wide at this size, so EXPECT_FLOAT_EQ would notice if
    // either value were pulled to the other.
    w.sim.factions[0].resources.regolith = 100.0005f;
    sync_side_stores(w.sim, 0);
    EXPECT_FLOAT_EQ(w.sim.buildings[base].store, 100.0f);
    EXPECT_FLOAT_EQ(w.sim.factions[0].resources.regolith, 100.0005f);
}

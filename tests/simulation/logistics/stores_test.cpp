/*
 * Storing, taking, free room and the choice of a colony are checked on the simulation's colony
 * store methods. A colony with a store building works on that building's own contents and limits,
 * while one without falls back on the side's totals or on no limit at all. Colonies are passed by
 * their index in colony_centres, which differs from the id in colony_ids. The last test covers the
 * room an ISRU destination has for the substance a unit carries.
 */
#include <gtest/gtest.h>

#include <optional>

#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;

namespace {

struct StoresWorld : vesk::fixtures::SiteWorld {
    // Returns a reference, so assignments through it change the simulation itself.
    FactionState& side() { return sim.factions[0]; }
};

}  // namespace

TEST(ColonyStores, StoringStopsAtTheCapacityOfTheStoreBuilding) {
    StoresWorld w;
    const size_t base = w.add(BuildingKind::MainBase, 0);
    w.add(BuildingKind::Reactor, 0, 80);
    w.add(BuildingKind::Reactor, 0, -80);
    const size_t wh = w.add(BuildingKind::Warehouse, 150);
    // These asserts pin down which building serves which colony index, since the calls below rely
    // on 0 being the base and 1 the warehouse.
    ASSERT_EQ(w.side().colony_centres.size(), 2u);
    ASSERT_EQ(w.sim.colony_store_building(0, 0), std::optional<size_t>(base));
    ASSERT_EQ(w.sim.colony_store_building(0, 1), std::optional<size_t>(wh));

    w.sim.buildings[base].feed_a = 100.0f;
    // The return value is the amount accepted: 250 - 100 = 150 of the 300 offered. The warehouse
    // at 990 of 1000 accepts 10.
    EXPECT_FLOAT_EQ(w.sim.store_into_colony(0, 0, RESOURCE_METAL, 300.0f), 150.0f);
    EXPECT_FLOAT_EQ(w.sim.buildings[base].feed_a, 250.0f);
    w.sim.buildings[wh].feed_a = 990.0f;
    EXPECT_FLOAT_EQ(w.sim.store_into_colony(0, 1, RESOURCE_METAL, 300.0f), 10.0f);

    EXPECT_FLOAT_EQ(w.sim.colony_free_capacity(0, 0, false), 0.0f);
    // The last argument selects regolith when true and metal when false. The warehouse is full of
    // metal by now, yet 1000 - 400 = 600 of regolith still fits, as the two do not share room.
    w.sim.buildings[wh].store = 400.0f;
    EXPECT_FLOAT_EQ(w.sim.colony_free_capacity(0, 1, true), 600.0f);
}

TEST(ColonyStores, TakingGivesNothingFromASlightlyNegativeStore) {
    StoresWorld w;
    const size_t base = w.add(BuildingKind::MainBase, 0);
    w.sim.buildings[base].store = -1.0f;
    // A negative content must not come back as a negative amount, nor be changed by the attempt.
    EXPECT_FLOAT_EQ(w.sim.take_from_colony(0, 0, RESOURCE_REGOLITH, 40.0f), 0.0f);
    EXPECT_FLOAT_EQ(w.sim.buildings[base].store, -1.0f);
    w.sim.buildings[base].feed_b = 30.0f;
    EXPECT_FLOAT_EQ(w.sim.take_from_colony(0, 0, RESOURCE_WATER, 40.0f), 30.0f);
    EXPECT_FLOAT_EQ(w.sim.buildings[base].feed_b, 0.0f);
}

TEST(ColonyStores, AColonyWithoutAStoreBuildingTakesAndGivesEverything) {
    StoresWorld w;
    w.side().colony_centres = {w.at(500)};
    EXPECT_FLOAT_EQ(w.sim.store_into_colony(0, 0, RESOURCE_METAL, 300.0f), 300.0f);
    EXPECT_FLOAT_EQ(w.sim.take_from_colony(0, 0, RESOURCE_METAL, 40.0f), 40.0f);
    // Index 3 is past the single colony and is treated like a colony without a store building.
    EXPECT_FLOAT_EQ(w.sim.take_from_colony(0, 3, RESOURCE_METAL, 40.0f), 40.0f);
}

TEST(ColonyStores, FreeCapacityWithoutColoniesFollowsTheSideTotal) {
    StoresWorld w;
    w.side().warehouse_capacity = 1000.0f;
    w.side().resources.regolith = 900.0f;
    // The limit works out at 1230, the warehouse capacity of 1000 plus 230, which leaves 330
    // beside the 900 held.
    EXPECT_FLOAT_EQ(w.sim.colony_free_capacity(0, 0, true), 330.0f);
    w.side().resources.metal = 1300.0f;
    EXPECT_FLOAT_EQ(w.sim.colony_free_capacity(0, 0, false), 0.0f);
}

TEST(ColonyStores, PickWithoutColoniesNeedsHalfAKilogram) {
    StoresWorld w;
    struct Case {
        float metal;
        std::optional<size_t> want;
    };
    // The threshold is inclusive. Index 0 is returned although the side has no colonies, so a
    // caller must not use it unchecked to index colony_centres.
    for (const Case& c : {Case{0.4f, std::nullopt}, Case{0.5f, size_t{0}}}) {
        w.side().resources.metal = c.metal;
        EXPECT_EQ(w.sim.pick_colony_store(0, w.c, true, 0, 0), c.want) << c.metal;
    }
}

TEST(ColonyStores, PickTakesTheNearestStockedAllowedColony) {
    StoresWorld w;
    w.sim.spawn_unit(w.c, w.c, 0, 0.0);
    // Two colonies without store buildings at equal distance read the side total.
    w.side().colony_centres = {w.at(100), w.at(-100), w.at(0, 300)};
    w.side().colony_ids = {7, 0, 3};
    w.side().resources.regolith = 10.0f;
    // A requested id of 0 accepts any colony, and of two equally near ones the first wins.
    EXPECT_EQ(w.sim.pick_colony_store(0, w.c, false, 0, 0), std::optional<size_t>(0));
    // Requested id 3: colony 0 (id 7) is foreign, colony 1 (id 0) qualifies.
    EXPECT_EQ(w.sim.pick_colony_store(0, w.c, false, 3, 0), std::optional<size_t>(1));
    // Requested id 7 with colony 0 avoided leaves colony 1.
    w.sim.units.avoid_store[0] = 0;
    w.sim.units.avoid_store_ticks[0] = 5;
    EXPECT_EQ(w.sim.pick_colony_store(0, w.c, false, 7, 0), std::optional<size_t>(1));
    w.sim.units.avoid_store_ticks[0] = 0;
    EXPECT_EQ(w.sim.pick_colony_store(0, w.c, false, 7, 0), std::optional<size_t>(0));
}

TEST(ColonyStores, PickSkipsAStoreBuildingBelowHalfAKilogram) {
    StoresWorld w;
    const size_t near = w.add(BuildingKind::MainBase, 0);
    w.add(BuildingKind::Reactor, 0, 80);
    w.add(BuildingKind::Reactor, 0, -80);
    const size_t far = w.add(BuildingKind::Warehouse, 200);
    ASSERT_EQ(w.side().colony_centres.size(), 2u);
    // The large side total must not hide that the nearer building holds only 0.49. With store
    // buildings present, their own contents decide.
    w.side().resources.metal = 1000.0f;
    w.sim.buildings[near].feed_a = 0.49f;
    w.sim.buildings[far].feed_a = 0.5f;
    EXPECT_EQ(w.sim.pick_colony_store(0, w.c, true, 0, 0), std::optional<size_t>(1));
}

TEST(ColonyStores, IsruRoomByDestinationKindAndSubstance) {
    StoresWorld w;
    w.sim.spawn_unit(w.c, w.c, 0, 0.0);
    const size_t plant = w.add(BuildingKind::FuelPlant, 100);
    const size_t elec = w.add(BuildingKind::Electrolyzer, -100);
    const size_t sab = w.add(BuildingKind::Sabatier, 0, 100);
    w.sim.buildings[plant].feed_b = 100.0f;
    w.sim.buildings[elec].feed_a = 500.0f;
    w.sim.buildings[sab].feed_b = 350.0f;
    struct Case {
        size_t building;
        uint8_t substance;
        float want;
    };
    // Only the content that the substance goes into reduces the room: the plant's 100 in feed_b
    // leaves 450 - 100 = 350 for substance 2 but the full 450 for substance 4. The electrolyzer
    // leaves 600 - 500 = 100.
    for (const Case& c : {Case{plant, 2, 350.0f}, Case{plant, 4, 450.0f}, Case{elec, 5, 100.0f},
                          Case{sab, 3, 0.0f}, Case{sab, 1, 300.0f}}) {
        // The room is asked for by unit, so the substance must be set on unit 0 before each call.
        w.sim.units.isru_substance[0] = c.substance;
        EXPECT_FLOAT_EQ(w.sim.isru_delivery_room(0, c.building), c.want) << c.building << " " << int(c.substance);
    }
}

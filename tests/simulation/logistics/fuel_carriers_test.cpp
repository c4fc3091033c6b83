/*
 * Runs fuel_carriers on small sets of fuel plants and landing pads and checks which units it
 * drafts, what job each gets and when a unit stops being a carrier. A fuel_slot of 0 or more ties
 * a unit to a plant and outlasts its single jobs; job_kind and job_target hold the current errand,
 * a fetch or a delivery. Each pass works from what the previous one left in these columns, so some
 * tests call it repeatedly to show that the number of carriers settles. Plants and pads are
 * numbered separately, from 0, in the order they are added.
 */
#include <gtest/gtest.h>

#include <vector>

#include "simulation/logistics/fuel_carriers.h"
#include "simulation/logistics/job_kinds.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

// Side 0 with FuelPlants and pads around the site and units standing where a test puts them.
struct Depot : vesk::fixtures::SiteWorld {
    // Without the unit a new world stands at its site: every unit is placed by the test.
    Depot() { sim.units = UnitColumns{}; }

    size_t add(BuildingKind k, double east_m, float store) {
        Building b = building(k, east_m);
        b.store = store;
        return SiteWorld::add(b);
    }
    // A unit spawns at the site centre and is then moved to its place; its index is the last one,
    // so units are numbered in the order of these calls.
    size_t unit(double east_m, double north_m = 0.0) {
        sim.spawn_unit(c, c, 0, 0.0);
        const size_t u = sim.units.size() - 1;
        sim.units.normal[u] = at(east_m, north_m);
        return u;
    }
    // Counts a unit by its slot and not by its job, so a carrier waiting without work is included.
    // The result is in rising index order.
    std::vector<size_t> carriers() const {
        std::vector<size_t> out;
        for (size_t u = 0; u < sim.units.size(); u++) {
            if (sim.units.fuel_slot[u] >= 0) out.push_back(u);
        }
        return out;
    }
    void run() { fuel_carriers(sim, 0); }
};

}  // namespace

TEST(FuelCarriers, APadBelow3610KgIsNeedyAndGetsTwoCarriers) {
    struct Case {
        float pad;
        size_t carriers;
    };
    // The limit itself is excluded: a pad at 3,610 is not needy, while one at 3,609.9 gets the
    // same two carriers as an empty one.
    for (const Case& k : {Case{3609.9f, 2}, Case{3610.0f, 0}, Case{0.0f, 2}}) {
        Depot d;
        d.add(BuildingKind::FuelPlant, 40.0, 1000.0f);
        d.add(BuildingKind::LandingPad, -40.0, k.pad);
        for (int i = 0; i < 6; i++) d.unit(i);
        d.run();
        // The second pass must count the two carriers it finds instead of drafting two more from
        // the four units still free.
        d.run();
        const std::vector<size_t> got = d.carriers();
        EXPECT_EQ(got.size(), k.carriers) << k.pad;
        for (const size_t u : got) {
            EXPECT_EQ(d.sim.units.job_kind[u], JOB_FETCH_PROPELLANT);
            EXPECT_EQ(d.sim.units.job_target[u], 0);
            EXPECT_EQ(d.sim.units.fuel_slot[u], 0);
        }
    }
}

TEST(FuelCarriers, OnePlantAndTwoNeedyPadsNeverHaveMoreThanFourCarriers) {
    Depot d;
    d.add(BuildingKind::FuelPlant, 40.0, 1000.0f);
    d.add(BuildingKind::LandingPad, -40.0, 0.0f);
    d.add(BuildingKind::LandingPad, -80.0, 100.0f);
    for (int i = 0; i < 10; i++) d.unit(i);
    // Two needy pads at two carriers each make four. Six units stay free through the repeated
    // passes, so any further drafting would show.
    for (int t = 0; t < 5; t++) d.run();
    EXPECT_EQ(d.carriers().size(), 4u);
}

TEST(FuelCarriers, NewCarriersGoToTheFullestPlantTheLaterOneOnTies) {
    struct Case {
        float first, second;
        int32_t slot;
    };
    // Equal stocks of 500 choose slot 1, the later plant; otherwise the larger stock wins wherever
    // it stands in the list. Both carriers of a pass get the same slot, so the first draft does
    // not turn the second to the other plant.
    for (const Case& k : {Case{500.0f, 500.0f, 1}, Case{600.0f, 500.0f, 0}, Case{500.0f, 600.0f, 1}}) {
        Depot d;
        d.add(BuildingKind::FuelPlant, 40.0, k.first);
        d.add(BuildingKind::FuelPlant, 80.0, k.second);
        d.add(BuildingKind::LandingPad, -40.0, 0.0f);
        for (int i = 0; i < 4; i++) d.unit(i);
        d.run();
        // Stops the case if nobody was drafted, since the loop below would pass on an empty list.
        ASSERT_EQ(d.carriers().size(), 2u);
        for (const size_t u : d.carriers()) EXPECT_EQ(d.sim.units.fuel_slot[u], k.slot) << k.first << " " << k.second;
    }
}

TEST(FuelCarriers, NoCarrierIsDraftedWhenThePlantsHoldNothing) {
    Depot d;
    // A trace of 0.001 counts as no stock. The pad is empty and a unit is free, so the plant is
    // the only thing that prevents a draft.
    d.add(BuildingKind::FuelPlant, 40.0, 0.001f);
    d.add(BuildingKind::LandingPad, -40.0, 0.0f);
    d.unit(0);
    d.run();
    EXPECT_TRUE(d.carriers().empty());
}

TEST(FuelCarriers, TheNearestFreeUnitIsDraftedTheLowerIndexOnTies) {
    Depot d;
    d.add(BuildingKind::FuelPlant, 0.0, 1000.0f);
    d.add(BuildingKind::LandingPad, -60.0, 3000.0f);  // one needy pad: two carriers
    const size_t serving = d.unit(-200.0);
    // This unit already fills one of the two places, so the pass has a single carrier left to
    // choose.
    d.sim.units.fuel_slot[serving] = 0;
    const size_t far = d.unit(50.0);
    // These three stand 1 m from the plant, nearer than the tied pair at 10 m, and each is ruled
    // out by one flag alone: aboard, selected or dead.
    const size_t aboard = d.unit(1.0);
    const size_t selected = d.unit(1.0);
    const size_t dead = d.unit(1.0);
    const size_t tie_a = d.unit(0.0, 10.0);
    const size_t tie_b = d.unit(0.0, 10.0);
    d.sim.units.aboard[aboard] = 1;
    d.sim.units.selected[selected] = 1;
    d.sim.units.state[dead] = UNIT_DEAD;
    d.run();
    // The serving unit keeps its slot although it is the farthest from the plant, and of the tied
    // pair the one spawned first is taken.
    EXPECT_EQ(d.carriers(), (std::vector<size_t>{serving, tie_a}));
    EXPECT_EQ(d.sim.units.fuel_slot[far], -1);
    EXPECT_EQ(d.sim.units.fuel_slot[tie_b], -1);
}

TEST(FuelCarriers, ALoadedCarrierGoesToTheNearestNeedyPadElseTheNearestPad) {
    // Need comes before distance. With both pads at 3,700 neither is needy and pad 1, 10 m away,
    // is chosen; with 100 in pad 0 the unit crosses 390 m to it; with both needy the nearer one
    // wins again.
    struct Case {
        float far_pad, near_pad;
        int32_t pad;
    };
    // The unit stands next to pad 1.
    for (const Case& k : {Case{3700.0f, 3700.0f, 1}, Case{100.0f, 3700.0f, 0}, Case{100.0f, 200.0f, 1}}) {
        Depot d;
        // The plant is empty, which does not matter to a unit that already carries its load.
        d.add(BuildingKind::FuelPlant, 0.0, 0.0f);
        d.add(BuildingKind::LandingPad, -200.0, k.far_pad);
        d.add(BuildingKind::LandingPad, 200.0, k.near_pad);
        const size_t u = d.unit(190.0);
        d.sim.units.fuel_slot[u] = 0;
        d.sim.units.load[u] = 380.0f;
        d.sim.units.load_kind[u] = 4;
        d.run();
        EXPECT_EQ(d.sim.units.job_kind[u], JOB_DELIVER_PROPELLANT) << k.far_pad << " " << k.near_pad;
        // The target is a place in the list of pads, not a building index: the pads are buildings
        // 1 and 2 but targets 0 and 1.
        EXPECT_EQ(d.sim.units.job_target[u], k.pad) << k.far_pad << " " << k.near_pad;
    }
}

TEST(FuelCarriers, AnEmptyCarrierWaitsWithoutWorkAndFetchesWhenThereIsSome) {
    struct Case {
        const char* what;
        float plant, pad;
        uint8_t exiting;
        uint8_t job;
    };
    // The first case has all that a fetch needs, and each of the others takes one condition away.
    const Case cases[] = {
        {"stock and a needy pad", 500.0f, 0.0f, 0, JOB_FETCH_PROPELLANT},
        {"leaving a port", 500.0f, 0.0f, 1, JOB_NONE},
        {"no pad is needy", 500.0f, 3700.0f, 0, JOB_NONE},
        {"the plant is empty", 0.001f, 0.0f, 0, JOB_NONE},
    };
    for (const Case& k : cases) {
        Depot d;
        d.add(BuildingKind::FuelPlant, 40.0, k.plant);
        d.add(BuildingKind::LandingPad, -40.0, k.pad);
        const size_t u = d.unit(0.0);
        d.sim.units.fuel_slot[u] = 0;
        d.sim.units.exiting[u] = k.exiting;
        // The unit starts on a delivery although it carries nothing, so JOB_NONE afterwards means
        // that the pass cleared the old job, not that it left the unit alone.
        d.sim.units.job_kind[u] = JOB_DELIVER_PROPELLANT;
        d.sim.units.job_target[u] = 0;
        d.run();
        EXPECT_EQ(d.sim.units.job_kind[u], k.job) << k.what;
        EXPECT_EQ(d.sim.units.fuel_slot[u], 0) << k.what;  // the slot is kept for good
    }
}

TEST(FuelCarriers, ASlotPastTheShrunkPlantListIsGivenUpWithItsPropellant) {
    struct Case {
        uint8_t load_kind;
        float load_after;
    };
    // Load kind 4 is the propellant and is dropped with the slot; a load of another kind stays
    // whole at 40.
    for (const Case& k : {Case{4, 0.0f}, Case{1, 40.0f}}) {
        Depot d;
        d.add(BuildingKind::FuelPlant, 40.0, 0.0f);
        const size_t u = d.unit(0.0);
        // With one plant only slot 0 exists, so slot 1 points past the end of the list.
        d.sim.units.fuel_slot[u] = 1;
        d.sim.units.load[u] = 40.0f;
        d.sim.units.load_kind[u] = k.load_kind;
        d.sim.units.job_kind[u] = JOB_FETCH_PROPELLANT;
        d.sim.units.job_target[u] = 1;
        d.run();  // no pad: the check still runs
        EXPECT_EQ(d.sim.units.fuel_slot[u], -1);
        EXPECT_EQ(d.sim.units.job_kind[u], JOB_NONE);
        EXPECT_EQ(d.sim.units.job_target[u], -1);
        EXPECT_EQ(d.sim.units.load[u], k.load_after) << int(k.load_kind);
    }
}

TEST(FuelCarriers, TheOtherSidesUnitsAndPlantsAreLeftAlone) {
    Depot d;
    Building plant = Building::create(BuildingKind::FuelPlant, d.at(40.0), d.tb.north, BuildingState::operational());
    plant.store = 1000.0f;
    plant.faction = 1;
    // The plant gets its faction before it joins the world; Depot::add has no parameter for the
    // side.
    d.sim.add_building(plant);
    d.add(BuildingKind::LandingPad, -40.0, 0.0f);
    d.unit(0.0);
    d.run();
    EXPECT_TRUE(d.carriers().empty());  // side 0 has a pad but no plant
    fuel_carriers(d.sim, 1);
    EXPECT_TRUE(d.carriers().empty());  // side 1 has a plant but no pad, and no units
}

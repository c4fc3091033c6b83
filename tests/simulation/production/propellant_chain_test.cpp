/*
 * Checks the chain that turns air and water into rocket propellant, and the refuelling of parked
 * hoppers from landing pads. Plants are put straight into a world and run for a chosen time; each
 * batch is limited by the plant's rate, its feeds and the room left in its store, and what it
 * makes is added to running totals. Refuelling then moves propellant from a pad's store into a
 * hopper's tank and records the rate reached. The last test runs both through the full simulation
 * step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "simulation/production/propellant_chain.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;

namespace {

constexpr float TICK = 1.0f / 30.0f;

// Buildings placed straight into the list (powered, no derived refresh) around the site.
struct Plants : vesk::fixtures::SiteWorld {
    // References handed out by add stay valid.
    Plants() { sim.buildings.reserve(16); }

    // Returned references stay valid only while the list fits the 16 places reserved by the
    // constructor; a larger world would move the buildings. building_damage grows along with the
    // list, because the two are matched by index.
    Building& add(BuildingKind k, double east_m = 0.0, uint8_t faction = 0) {
        sim.buildings.push_back(building(k, east_m, 0.0, faction));
        sim.building_damage.push_back(0.0f);
        return sim.buildings.back();
    }
    Building& at_index(size_t i) { return sim.buildings[i]; }
    void run(float dt) { simulation::run_propellant_plants(sim, dt); }
};

}  // namespace

TEST(PropellantPlants, CompressorFillsFromTheAirUpToItsCap) {
    struct Case {
        float before, after;
    };
    // The rate is 0.8 kg per second, about 0.027 kg in a tick. Starting at 399.99 that would pass
    // 400, so the cap has to cut it; the last case shows the plain gain far from the cap.
    for (const Case& k : {Case{399.99f, 400.0f}, Case{400.0f, 400.0f}, Case{10.0f, 10.0f + 0.8f * TICK}}) {
        Plants p;
        p.add(BuildingKind::Compressor).store = k.before;
        p.run(TICK);
        EXPECT_EQ(p.at_index(0).store, k.after) << k.before;
    }
}

TEST(PropellantPlants, UnpoweredOrUnfinishedPlantsStandStill) {
    Plants p;
    p.add(BuildingKind::Compressor).powered = 0;
    p.add(BuildingKind::Electrolyzer).state = BuildingState::construction(0.9f);
    p.at_index(1).feed_a = 100.0f;
    // Ten seconds would give a running compressor 8 kg, so a plant that wrongly ran could not be
    // missed.
    p.run(10.0f);
    EXPECT_EQ(p.at_index(0).store, 0.0f);
    EXPECT_EQ(p.at_index(1).store, 0.0f);
    EXPECT_EQ(p.at_index(1).feed_a, 100.0f);
    EXPECT_EQ(p.sim.isru_totals[0], 0.0f);
}

// The rate is 0.15 kg of H2 per second, or 0.005 kg in a tick. Eight times as much O2 comes with
// it, and nine times as much water is used: 0.04 kg and 0.045 kg. The total counts the H2 alone.
TEST(PropellantPlants, ElectrolyzerSplitsNineKgOfWaterIntoOneH2AndEightO2) {
    Plants p;
    Building& e = p.add(BuildingKind::Electrolyzer);
    e.feed_a = 100.0f;
    p.run(TICK);
    EXPECT_FLOAT_EQ(e.store, 0.005f);
    EXPECT_FLOAT_EQ(e.store2, 0.04f);
    EXPECT_FLOAT_EQ(e.feed_a, 100.0f - 0.045f);
    EXPECT_FLOAT_EQ(p.sim.isru_totals[0], 0.005f);
}

TEST(PropellantPlants, ElectrolyzerStopsAtItsGateAndCapsBothGases) {
    {
        Plants p;
        Building& e = p.add(BuildingKind::Electrolyzer);
        // Only 0.0005 kg of room is left, too little for a batch to start, so water and total stay
        // untouched as well.
        e.store = 599.9995f;
        e.feed_a = 100.0f;
        p.run(10.0f);
        EXPECT_EQ(e.store, 599.9995f);
        EXPECT_EQ(e.feed_a, 100.0f);
        EXPECT_EQ(p.sim.isru_totals[0], 0.0f);
    }
    {
        Plants p;
        Building& e = p.add(BuildingKind::Electrolyzer);
        // Ten seconds could make 1.5 kg of H2, but there is room for 0.5 kg. That batch uses 4.5
        // kg of water and makes 4 kg of O2; 597 + 4 = 601 is cut to 600, and the water is charged
        // in full all the same.
        e.store = 599.5f;
        e.store2 = 597.0f;
        e.feed_a = 100.0f;
        p.run(10.0f);
        EXPECT_EQ(e.store, 600.0f);
        EXPECT_EQ(e.store2, 600.0f);  // 4 kg of O2 made, 1 kg of room
        EXPECT_FLOAT_EQ(e.feed_a, 95.5f);
        EXPECT_FLOAT_EQ(p.sim.isru_totals[0], 0.5f);
    }
    {
        // Water for only a sliver of H2 limits the batch; none at all makes nothing.
        Plants p;
        Building& e = p.add(BuildingKind::Electrolyzer);
        // Water for 0.9 / 9 = 0.1 kg of H2. Rounding may leave a tiny remainder in the feed, hence
        // the tolerance below.
        e.feed_a = 0.9f;
        Building& dry = p.add(BuildingKind::Electrolyzer);
        // A negative feed must not yield a negative batch, which would take gas out of the store
        // and add water.
        dry.feed_a = -3.0f;
        p.run(10.0f);
        EXPECT_FLOAT_EQ(p.at_index(0).store, 0.1f);
        EXPECT_NEAR(p.at_index(0).feed_a, 0.0f, 1e-6f);
        EXPECT_EQ(p.at_index(1).store, 0.0f);
        EXPECT_EQ(p.at_index(1).feed_a, -3.0f);  // no batch, nothing touched
    }
}

// The plant belongs to side 1 so that water sent to the wrong side would show. Each kilogram of
// methane takes 0.5 kg of H2 and 2.75 kg of CO2 and gives back 2.25 kg of water: the 0.05 kg of H2
// here makes 0.1 kg, using 0.275 and returning 0.225.
TEST(PropellantPlants, SabatierNeedsBothGasesAndReturnsWaterToItsSide) {
    {
        Plants p;
        Building& s = p.add(BuildingKind::Sabatier, 0.0, 1);
        s.feed_a = 100.0f;
        p.run(10.0f);
        EXPECT_EQ(s.store, 0.0f);
        EXPECT_EQ(s.feed_a, 100.0f);
    }
    {
        Plants p;
        p.sim.factions[1].resources.water = 10.0f;
        Building& s = p.add(BuildingKind::Sabatier, 0.0, 1);
        s.feed_a = 100.0f;
        s.feed_b = 0.05f;
        p.run(10.0f);
        EXPECT_FLOAT_EQ(s.store, 0.1f);
        EXPECT_EQ(s.feed_b, 0.0f);
        EXPECT_FLOAT_EQ(s.feed_a, 100.0f - 0.275f);
        EXPECT_FLOAT_EQ(p.sim.factions[1].resources.water, 10.225f);
        EXPECT_EQ(p.sim.factions[0].resources.water, 0.0f);
        EXPECT_FLOAT_EQ(p.sim.isru_totals[1], 0.1f);
    }
    {
        // Plenty of both: the rate and then the cap limit the batch.
        Plants p;
        Building& s = p.add(BuildingKind::Sabatier);
        s.feed_a = 100.0f;
        s.feed_b = 100.0f;
        p.run(TICK);
        EXPECT_FLOAT_EQ(s.store, 0.35f * TICK);
        s.store = 299.9f;
        // At 0.35 kg per second ten seconds would make 3.5 kg, but only 0.1 kg of room is left.
        p.run(10.0f);
        EXPECT_FLOAT_EQ(s.store, 300.0f);
    }
}

TEST(PropellantPlants, FuelPlantMixesOnePartMethaneWithThreePointSixOxygen) {
    Plants p;
    Building& f = p.add(BuildingKind::FuelPlant);
    f.feed_a = 10.0f;
    f.feed_b = 36.0f;
    p.run(10.0f);
    EXPECT_FLOAT_EQ(f.store, 12.0f);
    EXPECT_FLOAT_EQ(f.feed_a, 10.0f - 12.0f / 4.6f);
    EXPECT_FLOAT_EQ(f.feed_b, 36.0f - 3.6f * 12.0f / 4.6f);
    EXPECT_FLOAT_EQ(p.sim.isru_totals[2], 12.0f);

    // O2 for 4.6 kg of mixture only.
    Plants q;
    Building& g = q.add(BuildingKind::FuelPlant);
    g.feed_a = 10.0f;
    g.feed_b = 3.6f;
    q.run(10.0f);
    EXPECT_FLOAT_EQ(g.store, 4.6f);
    EXPECT_NEAR(g.feed_b, 0.0f, 1e-6f);
}

// Without oxygen the plant can fall back on methane alone, at 0.4 kg per second and 0.45 kg of
// feed for each kilogram made. What blocks this is a finished Sabatier of the same side, powered
// or not; one still under construction does not count.
TEST(PropellantPlants, FuelPlantBurnsMethaneAloneOnlyWhereItsSideHasNoSabatier) {
    struct Case {
        const char* what;
        bool own_sabatier, sabatier_powered, sabatier_finished, other_side_sabatier;
        float made;
    };
    const Case cases[] = {
        {"no Sabatier anywhere", false, false, false, false, 4.0f},
        {"an Operational Sabatier", true, true, true, false, 0.0f},
        {"an unpowered Operational Sabatier", true, false, true, false, 0.0f},
        {"a Sabatier under construction", true, true, false, false, 4.0f},
        {"only the other side's Sabatier", false, false, false, true, 4.0f},
    };
    for (const Case& k : cases) {
        Plants p;
        Building& f = p.add(BuildingKind::FuelPlant);
        f.feed_a = 100.0f;
        if (k.own_sabatier) {
            Building& s = p.add(BuildingKind::Sabatier, 50.0);
            s.powered = k.sabatier_powered ? 1 : 0;
            if (!k.sabatier_finished) s.state = BuildingState::construction(0.5f);
        }
        if (k.other_side_sabatier) p.add(BuildingKind::Sabatier, 50.0, 1);
        p.run(10.0f);
        const Building& plant = p.at_index(0);
        EXPECT_FLOAT_EQ(plant.store, k.made) << k.what;
        EXPECT_FLOAT_EQ(plant.feed_a, 100.0f - 0.45f * k.made) << k.what;
        EXPECT_EQ(p.sim.isru_totals[2], 0.0f) << k.what;  // the fallback is not counted
    }
}

// A NaN that reached a store or a running total would stay there, as each later sum would be NaN
// too. A NaN feed must therefore count as empty.
TEST(PropellantPlants, NanFeedsAreIgnoredRatherThanSpread) {
    Plants p;
    Building& e = p.add(BuildingKind::Electrolyzer);
    e.feed_a = std::numeric_limits<float>::quiet_NaN();
    Building& f = p.add(BuildingKind::FuelPlant, 40.0);
    f.feed_a = 10.0f;
    f.feed_b = std::numeric_limits<float>::quiet_NaN();
    p.run(10.0f);
    EXPECT_EQ(p.at_index(0).store, 0.0f);
    EXPECT_FALSE(std::isnan(p.sim.isru_totals[0]));
    // The O2 side reads as empty, so no mixture; the side has no Sabatier: the fallback runs.
    EXPECT_FLOAT_EQ(p.at_index(1).store, 4.0f);
    EXPECT_FALSE(std::isnan(p.sim.isru_totals[2]));
}

namespace {

struct Pads : Plants {
    // The base class has already set up the world when this hopper is added, so tests can count on
    // it being parked at the site centre with index 0.
    Pads() { sim.hoppers.push_back(Hopper::on_pad(at(0.0), tb.north, 0)); }
    Hopper& hopper() { return sim.hoppers[0]; }
    void refuel(float dt) { simulation::refuel_parked_hoppers(sim, dt); }
};

}  // namespace

// The pad loses exactly what the tank gains, about 0.67 kg in a tick. refuel_kg_s reports the
// amount really moved per second, so it drops below 20 when the tank is nearly full.
TEST(HopperRefuelling, ParkedHopperDrawsTwentyKgPerSecondFromItsPad) {
    Pads p;
    p.hopper().fuel_kg = 3800.0f;
    p.add(BuildingKind::LandingPad).store = 1000.0f;
    p.refuel(TICK);
    EXPECT_FLOAT_EQ(p.hopper().fuel_kg, 3800.0f + 20.0f * TICK);
    EXPECT_FLOAT_EQ(p.at_index(0).store, 1000.0f - 20.0f * TICK);
    EXPECT_FLOAT_EQ(p.hopper().refuel_kg_s, 20.0f);

    // The last sliver tops the tank up exactly; a full tank takes nothing.
    p.hopper().fuel_kg = 7599.9f;
    p.refuel(1.0f);
    EXPECT_EQ(p.hopper().fuel_kg, 7600.0f);
    // Floats near 7600 are about 0.0005 apart, so a difference of 0.1 kg cannot be exact and needs
    // this tolerance.
    EXPECT_NEAR(p.hopper().refuel_kg_s, 0.1f, 1e-3f);
    p.refuel(1.0f);
    EXPECT_EQ(p.hopper().refuel_kg_s, 0.0f);
}

// Pads are tried in list order. The first one that is finished, powered, on the hopper's side and
// within reach is the one used, even if it is empty and a full one follows. The distances put the
// limit of reach between 25 m and 31 m.
TEST(HopperRefuelling, OnlyTheFirstQualifyingPadInReachDecides) {
    struct Case {
        const char* what;
        void (*spoil_first)(Building&);
        double first_at_m;
        float expect_from_second;  // kg drawn from the second pad in one second
    };
    const Case cases[] = {
        {"an empty first pad blocks the full one", [](Building& b) { b.store = 0.0f; }, 20.0, 0.0f},
        {"an unpowered first pad is passed over", [](Building& b) { b.powered = 0; }, 20.0, 20.0f},
        {"an unfinished first pad is passed over", [](Building& b) { b.state = BuildingState::construction(0.5f); },
         20.0, 20.0f},
        {"another side's pad is passed over", [](Building& b) { b.faction = 1; }, 20.0, 20.0f},
        {"a pad 31 m away is out of reach", [](Building&) {}, 31.0, 20.0f},
    };
    for (const Case& k : cases) {
        Pads p;
        p.hopper().fuel_kg = 1000.0f;
        Building& first = p.add(BuildingKind::LandingPad, k.first_at_m);
        first.store = 500.0f;
        // This has to come after the store is filled, or the case with an empty pad would be
        // overwritten.
        k.spoil_first(first);
        p.add(BuildingKind::LandingPad, -25.0).store = 500.0f;
        p.refuel(1.0f);
        EXPECT_FLOAT_EQ(p.at_index(1).store, 500.0f - k.expect_from_second) << k.what;
        EXPECT_FLOAT_EQ(p.hopper().refuel_kg_s, k.expect_from_second) << k.what;
    }
}

TEST(HopperRefuelling, OnlyAParkedHopperRefuels) {
    for (const HopperState s : {HopperState::AutoFlight, HopperState::OffPad, HopperState::ManualFlight,
                                HopperState::Crashed}) {
        Pads p;
        p.hopper().state = s;
        p.hopper().fuel_kg = 100.0f;
        // The rate must be cleared for hoppers that are not parked too; otherwise one that has
        // taken off would go on showing its last refuelling.
        p.hopper().refuel_kg_s = 20.0f;  // last step's rate does not linger
        p.add(BuildingKind::LandingPad).store = 1000.0f;
        p.refuel(TICK);
        EXPECT_EQ(p.hopper().fuel_kg, 100.0f) << debug_name(s);
        EXPECT_EQ(p.hopper().refuel_kg_s, 0.0f) << debug_name(s);
        EXPECT_EQ(p.at_index(0).store, 1000.0f) << debug_name(s);
    }
}

TEST(HopperRefuelling, AZeroStepTakesNothingAndReportsNoRate) {
    Pads p;
    p.hopper().fuel_kg = 100.0f;
    p.add(BuildingKind::LandingPad).store = 1000.0f;
    // A rate taken as kilograms moved over dt would be 0 / 0 here, so the zero step needs a result
    // of its own: no transfer and a rate of 0.
    p.refuel(0.0f);
    EXPECT_EQ(p.hopper().fuel_kg, 100.0f);
    EXPECT_EQ(p.hopper().refuel_kg_s, 0.0f);
    EXPECT_EQ(p.at_index(0).store, 1000.0f);
}

TEST(HopperRefuelling, TheStepRunsTheChainAndTheRefuelling) {
    Pads p;
    p.hopper().fuel_kg = 100.0f;
    p.add(BuildingKind::LandingPad).store = 1000.0f;
    // At 60 m the compressor keeps clear of the pad. It is added second, so its store is read at
    // index 1, where one tick leaves about 0.027 kg.
    p.add(BuildingKind::Compressor, 60.0);
    p.sim.step(TICK);
    EXPECT_FLOAT_EQ(p.hopper().fuel_kg, 100.0f + 20.0f * TICK);
    EXPECT_FLOAT_EQ(p.at_index(1).store, 0.8f * TICK);
}

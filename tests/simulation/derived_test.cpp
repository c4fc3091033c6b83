/*
 * Places buildings in a small world and checks what refresh_derived works out from them: power,
 * hoppers, obstacles, contact flags and the per-side tables. Results are read straight after add,
 * but a field changed by hand takes effect only with the next refresh_derived call or the next
 * add. The last two tests cover set_build_sites and set_workshops, which replace a side's list and
 * then correct the units and stocks that refer to it by index.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/derived.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;

// A world with one unit and helpers to place buildings around the landing direction.
using World = vesk::fixtures::SiteWorld;
using vesk::fixtures::HALF_BUILT;

// The base supplies 100 and the extractor leaves nothing of it, so the fabricator added last stays
// dark. Consumption stays at 100 because an unpowered building is not counted in it.
TEST(DerivedPower, MainBaseAndExtractorThenAFabricatorGoesDark) {
    World w;
    const size_t base = w.add(BuildingKind::MainBase, 0);
    const size_t ex = w.add(BuildingKind::Extractor, 40);
    EXPECT_EQ(w.sim.buildings[base].powered, 1);
    EXPECT_EQ(w.sim.buildings[ex].powered, 1);
    const size_t fab = w.add(BuildingKind::Fabricator, -40);
    EXPECT_EQ(w.sim.buildings[ex].powered, 1);
    EXPECT_EQ(w.sim.buildings[fab].powered, 0);
    const FactionState& f = w.sim.factions[0];
    EXPECT_EQ(f.e_produce, 100.0f);
    EXPECT_EQ(f.e_consume, 100.0f);
    EXPECT_EQ(f.metal_produce, 0.0f);  // the fabricator is unpowered
}

// The first three consumers use 450 of the reactor's 500. The remaining 50 cannot run a second
// factory, and adding one must not take power from the buildings placed before it.
TEST(DerivedPower, ReactorFeedsFactoryFabricatorWarehouseButNotASecondFactory) {
    World w;
    w.add(BuildingKind::Reactor, 0);
    const size_t fac = w.add(BuildingKind::TessFactory, 40);
    const size_t fab = w.add(BuildingKind::Fabricator, -40);
    const size_t wh = w.add(BuildingKind::Warehouse, 0, 40);
    for (size_t i : {fac, fab, wh}) EXPECT_EQ(w.sim.buildings[i].powered, 1) << i;
    const FactionState& f = w.sim.factions[0];
    EXPECT_EQ(f.e_produce, 500.0f);
    EXPECT_EQ(f.e_consume, 450.0f);
    EXPECT_EQ(f.metal_produce, 5.0f);
    EXPECT_EQ(f.tessarin_rate, 1.0f / 60.0f);
    EXPECT_EQ(f.warehouse_capacity, 1000.0f);
    const size_t fac2 = w.add(BuildingKind::TessFactory, 0, -40);
    for (size_t i : {fac, fab, wh}) EXPECT_EQ(w.sim.buildings[i].powered, 1) << i;
    EXPECT_EQ(w.sim.buildings[fac2].powered, 0);
    EXPECT_EQ(w.sim.factions[0].e_consume, 450.0f);
    // Both factories stay in the factory lists, powered or not.
    EXPECT_EQ(w.sim.factions[0].factory_gates.size(), 2u);
}

// Being powered normally requires an operational building. With scripted_enemy set, side 1 is
// exempt, so its unfinished fabricator and reactor both come on while the unfinished fabricator of
// side 0 stays dark.
TEST(DerivedPower, BuildingsUnderConstructionAreNeverPoweredExceptTheScriptedEnemy) {
    World w;
    w.add(BuildingKind::Reactor, 0);
    const size_t site = w.add(BuildingKind::Fabricator, 40, 0, 0, HALF_BUILT);
    const size_t site1 = w.add(BuildingKind::Fabricator, 80, 0, 1, HALF_BUILT);
    EXPECT_EQ(w.sim.buildings[site].powered, 0);
    EXPECT_EQ(w.sim.buildings[site1].powered, 0);
    // A reactor under construction supplies nothing.
    const size_t r = w.add(BuildingKind::Reactor, 120, 0, 1, HALF_BUILT);
    EXPECT_EQ(w.sim.buildings[r].powered, 0);
    w.sim.scripted_enemy = 1;
    // Setting the flag computes nothing by itself; the powered bytes change in this call.
    w.sim.refresh_derived();
    EXPECT_EQ(w.sim.buildings[site].powered, 0);
    EXPECT_EQ(w.sim.buildings[site1].powered, 1);
    EXPECT_EQ(w.sim.buildings[r].powered, 1);
}

TEST(DerivedHopper, FirstOperationalPadYieldsOneHopperWithTheLogLine) {
    World w;
    w.add(BuildingKind::LandingPad, 30, 0, 0, HALF_BUILT);  // under construction: no hopper
    EXPECT_TRUE(w.sim.hoppers.empty());
    // Declared outside the block so that the captured lines outlive the capture.
    std::vector<std::string> lines;
    {
        log::Capture cap;
        w.add(BuildingKind::LandingPad, -30);
        lines = cap.lines();
    }
    ASSERT_EQ(w.sim.hoppers.size(), 1u);
    const Hopper& h = w.sim.hoppers[0];
    // Index 1 is the operational pad; index 0 is the unfinished one that gave no hopper.
    const Building& pad = w.sim.buildings[1];
    EXPECT_EQ(h.fuel_kg, 7600.0f);
    EXPECT_EQ(h.legs, 1.0f);
    EXPECT_EQ(h.state, HopperState::Parked);
    EXPECT_EQ(h.faction, 0);
    // A parked hopper has no flight under way, so its position, origin, target and nose all start
    // as the pad's own normal.
    EXPECT_EQ(h.normal, pad.normal);
    EXPECT_EQ(h.flight_origin, pad.normal);
    EXPECT_EQ(h.flight_target, pad.normal);
    EXPECT_EQ(h.nose, pad.normal);
    EXPECT_EQ(h.heading, pad.heading);
    EXPECT_TRUE(h.passengers.empty());
    // Counting the lines, rather than looking for one, also catches an arrival that is logged
    // twice.
    size_t count = 0;
    for (const auto& l : lines) {
        if (l.find("ХОППЕР стороны 0: корабль прибыл на пад (полный бак)") != std::string::npos) count++;
    }
    EXPECT_EQ(count, 1u);

    // A second pad (and the first one finishing) adds none.
    {
        log::Capture cap;
        // Finishing the first pad by hand shows up in the refresh caused by the next add, so both
        // pads are operational when the hoppers are checked again.
        w.sim.buildings[0].state = BuildingState::operational();
        w.add(BuildingKind::LandingPad, 0, 60);
        EXPECT_FALSE(cap.contains("ХОППЕР"));
    }
    EXPECT_EQ(w.sim.hoppers.size(), 1u);

    // Side 1 gets its own, once; a pad of faction byte 3 counts as side 1.
    w.add(BuildingKind::LandingPad, 0, -60, 3);
    ASSERT_EQ(w.sim.hoppers.size(), 2u);
    EXPECT_EQ(w.sim.hoppers[1].faction, 1);
    w.add(BuildingKind::LandingPad, 60, 60, 1);
    EXPECT_EQ(w.sim.hoppers.size(), 2u);
}

// The combined list is ordered pre, command, post. Here that is 1 + 2 + 1 = 4 circles, with the
// post circle at index 3. The unfinished warehouse gives no circle, while the reactor of side 1
// does, because command obstacles cover both sides.
TEST(DerivedObstacles, OperationalBuildingsOfBothSidesBetweenPreAndPost) {
    World w;
    w.sim.pre_obstacles = {Circle{w.c, 1e-6}};
    w.sim.post_obstacles = {Circle{w.at(500, 0), 2e-6}};
    w.add(BuildingKind::MainBase, 0);
    w.add(BuildingKind::Warehouse, 40, 0, 0, HALF_BUILT);
    w.add(BuildingKind::Reactor, -40, 0, 1);
    ASSERT_EQ(w.sim.command_obstacles.size(), 2u);
    // Circle radii are angles, so a building's radius in metres is divided by R: 9 m for the base
    // and 8 m for the reactor.
    EXPECT_EQ(w.sim.command_obstacles[0], (Circle{w.sim.buildings[0].normal, 9.0 / R}));
    EXPECT_EQ(w.sim.command_obstacles[1], (Circle{w.sim.buildings[2].normal, 8.0 / R}));
    ASSERT_EQ(w.sim.obstacles.size(), 4u);
    EXPECT_EQ(w.sim.obstacles[0], w.sim.pre_obstacles[0]);
    EXPECT_EQ(w.sim.obstacles[1], w.sim.command_obstacles[0]);
    EXPECT_EQ(w.sim.obstacles[3], w.sim.post_obstacles[0]);
}

TEST(DerivedContacts, PointListClearsOnlyUnitsWithinAbout280Metres) {
    World w;
    UnitRecord r;
    r.normal = w.at(250, 0);
    w.sim.units.push(r);
    r.normal = w.at(300, 0);
    w.sim.units.push(r);
    // All flags start at 1, so a 0 afterwards means the refresh cleared it. With a point list only
    // units near a point are cleared: 250 m is inside the range and 300 m is outside. Without a
    // list every flag is cleared.
    for (auto& f : w.sim.units.contacts_built) f = 1;
    const std::vector<DVec3> pts{w.c};
    w.sim.refresh_derived(std::span<const DVec3>(pts));
    EXPECT_EQ(w.sim.units.contacts_built, (std::vector<uint8_t>{0, 0, 1}));
    w.sim.refresh_derived();
    EXPECT_EQ(w.sim.units.contacts_built, (std::vector<uint8_t>{0, 0, 0}));
    // The constant is a squared chord on the unit sphere, so its root times R gives metres.
    EXPECT_NEAR(std::sqrt(simulation::CONTACT_REFRESH_CHORD_SQ) * R, 280.0, 0.1);
}

// Deposit 0 lies 3 m from the first extractor, deposits 1 and 2 both 1 m. The second extractor is
// 200 m from them and is left out of the tables altogether; the supply covers both extractors, so
// power is not the reason.
TEST(DerivedTables, ExtractorsFindTheNearestDepositOrNone) {
    World w;
    w.sim.deposits.push_back(Deposit{w.at(100, 3), 20.0, DepositKind::Regolith, 100, 100, {0, 0}});
    w.sim.deposits.push_back(Deposit{w.at(100, 1), 20.0, DepositKind::Regolith, 100, 100, {0, 1}});
    w.sim.deposits.push_back(Deposit{w.at(100, 1), 20.0, DepositKind::Ore, 100, 100, {0, 2}});
    w.add(BuildingKind::Reactor, 0);
    const size_t base = w.add(BuildingKind::MainBase, -60);
    // Set after the base was added; the extractors added next trigger the refresh that copies the
    // id into extractor_colonies.
    w.sim.buildings[base].colony_id = 7;
    const size_t on = w.add(BuildingKind::Extractor, 100);
    const size_t off = w.add(BuildingKind::Extractor, 300);
    (void)off;
    const FactionState& f = w.sim.factions[0];
    ASSERT_EQ(f.extractor_buildings, (std::vector<uint64_t>{on}));
    EXPECT_EQ(f.extractor_deposits, (std::vector<uint64_t>{1}));  // tied with deposit 2: the earlier wins
    EXPECT_EQ(f.extractor_colonies, (std::vector<uint32_t>{7}));
}

// One building list feeds many tables. Entries with the same index in the colony, workshop or
// factory vectors describe the same building, so those vectors must stay equally long and in the
// same order.
TEST(DerivedTables, ColoniesWorkshopsFactoriesPlantsAndSites) {
    World w;
    w.add(BuildingKind::Reactor, 0);
    w.add(BuildingKind::Reactor, 0, 80);
    const size_t base = w.add(BuildingKind::MainBase, -60);
    const size_t base2 = w.add(BuildingKind::MainBase, 400);
    w.sim.buildings[base].colony_id = 3;
    w.sim.buildings[base2].colony_id = 4;
    w.add(BuildingKind::Warehouse, 380);
    const size_t fab = w.add(BuildingKind::Fabricator, -40, 40);
    const size_t fac = w.add(BuildingKind::TessFactory, 40, 40);
    const size_t fuel = w.add(BuildingKind::FuelPlant, 40, -40);
    const size_t pad = w.add(BuildingKind::LandingPad, 80, -40);
    const size_t comp = w.add(BuildingKind::Compressor, 120, -40);
    const size_t sab = w.add(BuildingKind::Sabatier, 160, -40);
    const size_t site = w.add(BuildingKind::Electrolyzer, 200, -40, 0, HALF_BUILT);
    w.sim.buildings[fac].rally = w.at(60, 60);
    // The colony ids and the rally point were written directly into the buildings, so the tables
    // need this refresh before they are read.
    w.sim.refresh_derived();
    const FactionState& f = w.sim.factions[0];
    const auto& B = w.sim.buildings;

    ASSERT_EQ(f.colony_centres.size(), 3u);
    EXPECT_EQ(f.colony_centres[0], normalize(B[base].normal));
    // Kind 0 is a main base and 1 a warehouse, and both count as colonies.
    EXPECT_EQ(f.colony_kinds, (std::vector<uint8_t>{0, 0, 1}));
    EXPECT_EQ(f.colony_frames[2].radius_m, 11.0);
    // A building without its own colony takes the id of the nearest base: the warehouse at 380 m
    // is 20 m from the base at 400 m and 440 m from the one at -60 m, so it gets 4.
    EXPECT_EQ(f.colony_ids, (std::vector<uint32_t>{3, 4, 4}));
    EXPECT_EQ(f.warehouse_capacity, 1000.0f);

    ASSERT_EQ(f.workshops.size(), 1u);
    EXPECT_LT(glm::length(f.workshops[0] - B[fab].normal), 1e-15);
    EXPECT_EQ(f.workshop_enabled, (std::vector<uint8_t>{1}));
    EXPECT_EQ(f.workshop_wanted, (std::vector<uint32_t>{0}));
    EXPECT_EQ(f.workshop_frames[0].forward, B[fab].frame().forward);
    EXPECT_EQ(f.workshop_colonies, (std::vector<uint32_t>{3}));

    ASSERT_EQ(f.factory_gates.size(), 1u);
    // The gate lies at the edge of the factory, 11 m from its centre, so units do not appear
    // inside the building.
    EXPECT_NEAR(ground_distance_m(f.factory_gates[0], B[fac].normal), 11.0, 1e-6);
    EXPECT_LT(glm::length(f.factory_rallies[0] - *B[fac].rally), 1e-15);
    EXPECT_EQ(f.factory_spread, (std::vector<uint8_t>{1}));
    EXPECT_EQ(f.factory_colonies, (std::vector<uint32_t>{3}));

    EXPECT_EQ(f.fuel_plants, (std::vector<uint64_t>{fuel}));
    EXPECT_EQ(f.landing_pads, (std::vector<uint64_t>{pad}));
    // The fuel plant has a list of its own, and the unfinished electrolyzer appears among the
    // build sites instead of here.
    EXPECT_EQ(f.isru_plants, (std::vector<uint64_t>{comp, sab}));
    EXPECT_EQ(f.isru_frames.size(), 2u);
    EXPECT_EQ(f.build_sites, (std::vector<DVec3>{B[site].normal}));
    EXPECT_EQ(f.build_site_ready, (std::vector<uint8_t>{0}));

    // Switching the fabricator off makes it inactive; the side keeps its figures.
    w.sim.buildings[fab].enabled = 0;
    w.sim.refresh_derived();
    // The workshop keeps its place in the list with its flag at 0, so indices held by units stay
    // valid.
    EXPECT_EQ(w.sim.factions[0].workshop_enabled, (std::vector<uint8_t>{0}));
}

TEST(DerivedTables, AWarehouseThatLosesPowerStopsBeingAColony) {
    World w;
    w.add(BuildingKind::MainBase, 0);
    const size_t wh = w.add(BuildingKind::Warehouse, 40);
    EXPECT_EQ(w.sim.buildings[wh].powered, 1);
    EXPECT_EQ(w.sim.factions[0].colony_centres.size(), 2u);
    EXPECT_EQ(w.sim.factions[0].warehouse_capacity, 1000.0f);
    // A second warehouse takes the last of the power; the first keeps it (earlier index).
    const size_t wh2 = w.add(BuildingKind::Warehouse, 80);
    EXPECT_EQ(w.sim.buildings[wh2].powered, 0);
    EXPECT_EQ(w.sim.factions[0].colony_centres.size(), 2u);
    // Destroying the base removes the supply: no warehouse is powered.
    w.sim.buildings.erase(w.sim.buildings.begin());
    w.sim.building_damage.erase(w.sim.building_damage.begin());
    w.sim.refresh_derived();
    EXPECT_EQ(w.sim.factions[0].colony_centres.size(), 0u);
    EXPECT_EQ(w.sim.factions[0].warehouse_capacity, 0.0f);
}

// Hand-set values show what a refresh leaves alone. While side 1 does not play, its power figures
// and colony centres survive, but its pad and site lists are emptied. Once it plays, the marker 42
// gives way to the 100 its base produces.
TEST(DerivedTables, SideOneIsSkippedUnlessItPlays) {
    World w;
    w.sim.factions[1].colony_centres = {w.c};
    w.sim.factions[1].e_produce = 42.0f;
    w.sim.factions[1].build_sites = {w.c};
    w.sim.factions[1].build_site_ready = {1};
    w.add(BuildingKind::MainBase, 0, 0, 1);
    w.add(BuildingKind::LandingPad, 40, 0, 1);
    w.add(BuildingKind::Reactor, 80, 0, 1, HALF_BUILT);
    const FactionState& f = w.sim.factions[1];
    EXPECT_TRUE(f.landing_pads.empty());
    EXPECT_TRUE(f.landing_pad_frames.empty());
    EXPECT_TRUE(f.build_sites.empty());
    EXPECT_TRUE(f.build_site_ready.empty());
    EXPECT_EQ(f.e_produce, 42.0f);
    EXPECT_EQ(f.colony_centres.size(), 1u);  // kept
    EXPECT_EQ(f.colony_ids, (std::vector<uint32_t>{0}));  // ids still computed (no MainBase with an id)

    w.sim.second_side_active = 1;
    w.sim.refresh_derived();
    EXPECT_EQ(f.e_produce, 100.0f);
    EXPECT_EQ(f.landing_pads.size(), 1u);
    EXPECT_EQ(f.build_sites.size(), 1u);
    EXPECT_EQ(f.colony_centres.size(), 1u);
}

TEST(SetBuildSites, UnitsFollowTheirSiteOrLoseIt) {
    World w;  // unit 0 is side 0
    UnitRecord r;
    for (int i = 0; i < 4; i++) w.sim.units.push(r);  // units 1-4: side 0
    r.faction = 1;
    w.sim.units.push(r);  // unit 5: side 1
    const std::vector<DVec3> old{w.at(0, 0), w.at(50, 0), w.at(100, 0)};
    w.sim.set_build_sites(0, old);
    // One index for each of the six units. Together they cover an index past the end, a site that
    // moves to another index, one that disappears, one that shifts slightly, no site at all, and a
    // unit of the other side.
    w.sim.units.build_site = {7, 0, 1, 2, -1, 1};
    const std::vector<DVec3> next{w.at(100.3, 0), w.at(0, 0)};
    w.sim.set_build_sites(0, next);
    EXPECT_EQ(w.sim.factions[0].build_sites, next);
    EXPECT_EQ(w.sim.factions[0].build_site_ready, (std::vector<uint8_t>{0, 0}));
    // 7 lies beyond the old list; site 0 is now 1; site 1 is gone; site 2 moved 0.3 m and is
    // now 0; -1 stays; the side-1 unit is not touched.
    EXPECT_EQ(w.sim.units.build_site, (std::vector<int32_t>{-1, 1, -1, 0, -1, 1}));
    // With an empty list no site can match, so every side-0 unit ends at -1.
    w.sim.set_build_sites(0, {});
    EXPECT_EQ(w.sim.units.build_site, (std::vector<int32_t>{-1, -1, -1, -1, -1, 1}));
}

TEST(SetWorkshops, StocksFollowTheirWorkshopAndShiftsBeyondTheListAreDropped) {
    World w;
    UnitRecord r;
    r.faction = 1;
    r.workshop_shift = 1;
    w.sim.units.push(r);
    r.workshop_shift = 0;
    w.sim.units.push(r);
    r.faction = 0;
    r.workshop_shift = 1;
    w.sim.units.push(r);
    using Entry = std::tuple<DVec3, bool, uint32_t>;
    // The second position has length 2, to check that set_workshops normalises what it stores.
    const std::vector<Entry> first{{w.at(0, 0), true, 2}, {w.at(50, 0) * 2.0, false, 3}};
    w.sim.set_workshops(1, first);
    FactionState& f = w.sim.factions[1];
    EXPECT_EQ(f.workshops[1], normalize(w.at(50, 0) * 2.0));
    // The metal list is one entry short on purpose; the workshop at index 1 then has no old value
    // to carry over.
    f.workshop_regolith = {10.0f, 20.0f};
    f.workshop_metal = {1.0f};
    f.workshop_cycle = {0.5f, 0.25f};
    // The workshop at 50 m moves from index 1 to 0 and brings its regolith of 20 and cycle of 0.25
    // with it.
    const std::vector<Entry> second{{w.at(50, 0), true, 4}};
    w.sim.set_workshops(1, second);
    EXPECT_EQ(f.workshop_regolith, (std::vector<float>{20.0f}));
    EXPECT_EQ(f.workshop_metal, (std::vector<float>{0.0f}));  // old list too short
    EXPECT_EQ(f.workshop_cycle, (std::vector<float>{0.25f}));
    EXPECT_EQ(f.workshop_enabled, (std::vector<uint8_t>{1}));
    EXPECT_EQ(f.workshop_wanted, (std::vector<uint32_t>{4}));
    ASSERT_EQ(f.workshop_frames.size(), 1u);
    EXPECT_EQ(f.workshop_frames[0].radius_m, 7.0);
    EXPECT_EQ(f.workshop_frames[0].forward, tangent_basis(f.workshops[0]).east);
    // Side 1's shift 1 is dropped, its shift 0 kept; the side-0 unit is not touched.
    EXPECT_EQ(w.sim.units.workshop_shift, (std::vector<int32_t>{-1, -1, 0, 1}));
}

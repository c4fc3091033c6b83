/*
 * Checks how a running simulation is turned into a SaveState. Each test arranges a small world,
 * takes one snapshot with save_state() and compares it with values worked out by hand. Much of
 * this is renumbering: dead units and destroyed buildings still hold their slots in the live world
 * but are left out of the snapshot, so references to later entries shift down and references to
 * the dropped ones are cleared. The other tests cover capped progress, empty lists, optional
 * commanders and the order of saved cells.
 */
#include <gtest/gtest.h>

#include <vector>

#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;

namespace {

// A world of three side-0 units around the landing direction and a helper to place buildings.
struct SaveStateWorld : vesk::fixtures::SiteWorld {
    // SiteWorld begins with one unit, so this adds two more and the tests can write to slots 0, 1
    // and 2 directly.
    SaveStateWorld() {
        while (sim.units.size() < 3) sim.spawn_unit(c, c, 0, 20.0);
    }
};

}  // namespace

TEST(SaveState, DeadUnitsLeftOutAndPassengersRenumbered) {
    SaveStateWorld w;
    w.sim.units.state[1] = UNIT_DEAD;
    w.sim.units.health[2] = 42.0f;
    w.sim.units.aboard[2] = 1;
    w.sim.units.tow_hopper[0] = 0;
    Hopper carrying_live = Hopper::on_pad(w.c, w.tb.north, 0);
    carrying_live.passengers = {2};
    Hopper carrying_dead = carrying_live;
    // One dead, one live and one impossible passenger: unit 1 is dead and 77 names no unit, so
    // just unit 0 is left in the saved list.
    carrying_dead.passengers = {1, 0, 77};
    w.sim.hoppers = {carrying_live, carrying_dead};

    const SaveState s = w.sim.save_state();

    // Units 0 and 2 are kept as 0 and 1, so the health given to unit 2 is read back at index 1.
    // The sizes are asserted because the lines after them index into the lists.
    ASSERT_EQ(s.units.size(), 2u);
    EXPECT_EQ(s.units[1].health, 42.0f);
    ASSERT_TRUE(s.hoppers.has_value());
    ASSERT_EQ(s.hoppers->size(), 2u);
    EXPECT_EQ((*s.hoppers)[0].passengers, std::vector<uint32_t>{1});
    EXPECT_EQ((*s.hoppers)[1].passengers, std::vector<uint32_t>{0});
    EXPECT_EQ(s.aboard, (std::vector<uint8_t>{0, 1}));
    // These are hopper indices, not unit indices. Both hoppers are saved, so 0 stays 0, and the
    // second entry is the -1 of unit 2, which tows nothing.
    EXPECT_EQ(s.tow_hopper, (std::vector<int32_t>{0, -1}));
}

TEST(SaveState, ProgressOfSitesAndOperationalBuildings) {
    SaveStateWorld w;
    w.add(BuildingKind::Reactor, 100.0, 0.0, 0, BuildingState::construction(0.9995f));
    w.add(BuildingKind::Warehouse, 200.0, 0.0, 0, BuildingState::construction(0.25f));
    w.add(BuildingKind::Fabricator, 300.0);
    const SaveState s = w.sim.save_state();
    ASSERT_EQ(s.buildings.size(), 3u);
    // Progress of a site is capped at 0.999, which keeps a nearly finished site below the 1.0
    // saved for an operational building. 0.25 is under the cap and passes unchanged.
    EXPECT_EQ(s.buildings[0].progress, 0.999f);
    EXPECT_EQ(s.buildings[1].progress, 0.25f);
    EXPECT_EQ(s.buildings[2].progress, 1.0f);
    EXPECT_EQ(s.buildings[2].kind, static_cast<uint8_t>(BuildingKind::Fabricator));
}

// Dropping a destroyed building renumbers the building references of the saved units.
TEST(SaveState, DestroyedBuildingsDroppedAndBuildingReferencesFollow) {
    SaveStateWorld w;
    w.add(BuildingKind::Compressor, 100.0);    // 0
    w.add(BuildingKind::Electrolyzer, 200.0);  // 1, destroyed
    w.add(BuildingKind::Sabatier, 300.0);      // 2
    w.add(BuildingKind::FuelPlant, 400.0);     // 3
    // Writing the health directly leaves the building in its slot, so the live indices below still
    // count it. The snapshot then maps buildings 0, 1, 2, 3 to 0, -1, 1, 2.
    w.sim.buildings[1].health = 0.0f;
    // One row per unit: the values written before the save, then those expected after it. For job
    // kinds 9 and 10 the target follows the building map, for kind 2 it is left alone. A negative
    // value is no index and passes through, so -2 must not turn into -1.
    struct Case {
        uint8_t job_kind;
        int32_t job_target, isru_from, isru_to;
        int32_t want_target, want_from, want_to;
    };
    const std::vector<Case> cases = {
        {9, 2, 2, 3, 1, 1, 2},        // fetch at building 2 for building 3
        {10, 3, 0, 3, 2, 0, 2},       // deliver to building 3
        {9, -2, -2, 1, -2, -2, -1},   // water from the stores for the destroyed building
        {10, 1, 1, 1, -1, -1, -1},    // everything pointed at the destroyed building
        {2, 3, -1, -1, 3, -1, -1},    // a workshop index is not a building index
    };
    while (w.sim.units.size() < cases.size()) w.sim.spawn_unit(w.c, w.c, 0, 20.0);
    for (size_t i = 0; i < cases.size(); i++) {
        w.sim.units.job_kind[i] = cases[i].job_kind;
        w.sim.units.job_target[i] = cases[i].job_target;
        w.sim.units.isru_from[i] = cases[i].isru_from;
        w.sim.units.isru_to[i] = cases[i].isru_to;
    }

    const SaveState s = w.sim.save_state();

    ASSERT_EQ(s.buildings.size(), 3u);
    EXPECT_EQ(s.buildings[1].kind, static_cast<uint8_t>(BuildingKind::Sabatier));
    // No unit is dead here, so unit i keeps its number and can be compared with row i.
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.units[i].job_target, cases[i].want_target);
        EXPECT_EQ(s.units[i].isru_from, cases[i].want_from);
        EXPECT_EQ(s.units[i].isru_to, cases[i].want_to);
    }
}

// A builder's site is the n-th construction site of its side: a dropped site closes up the
// numbers of the sites after it, and its own builder is saved without a site.
TEST(SaveState, BuildersFollowTheirSitesWhenADestroyedSiteIsDropped) {
    SaveStateWorld w;
    w.add(BuildingKind::Reactor, 100.0);
    w.add(BuildingKind::Warehouse, 200.0, 0.0, 0, BuildingState::construction(0.2f));  // site 0, destroyed
    w.add(BuildingKind::Fabricator, 300.0, 0.0, 0, BuildingState::construction(0.5f));  // site 1
    w.add(BuildingKind::Extractor, 400.0, 0.0, 0, BuildingState::construction(0.1f));   // site 2
    w.sim.buildings[1].health = 0.0f;
    // The finished reactor takes no site number, so buildings 1, 2 and 3 are sites 0, 1 and 2. The
    // destroyed one still counts in this list until the save.
    ASSERT_EQ(w.sim.factions[0].build_sites.size(), 3u);
    w.sim.units.build_site[0] = 2;
    w.sim.units.build_site[1] = 0;
    w.sim.units.build_site[2] = 1;

    const SaveState s = w.sim.save_state();

    EXPECT_EQ(s.units[0].build_site, 1);
    EXPECT_EQ(s.units[1].build_site, -1);
    EXPECT_EQ(s.units[2].build_site, 0);
}

TEST(SaveState, EmptyWorldAndAbsentCommanders) {
    SaveStateWorld w;
    for (size_t u = 0; u < w.sim.units.size(); u++) w.sim.units.state[u] = UNIT_DEAD;
    w.sim.ai_commanders = {};
    const SaveState s = w.sim.save_state();
    EXPECT_TRUE(s.units.empty());
    EXPECT_EQ(s.aboard, std::vector<uint8_t>{});
    EXPECT_EQ(s.tow_hopper, std::vector<int32_t>{});
    // The field is optional, and an empty optional never equals a vector, so this also demands
    // that a world without hoppers saves a present but empty list.
    EXPECT_EQ(s.hoppers, std::vector<SavedHopper>{});
    EXPECT_FALSE(s.ai_commanders[0].has_value());
    EXPECT_FALSE(s.ai_commanders[1].has_value());
}

TEST(SaveState, CommanderOfASideIsSavedOnlyWhenPresent) {
    SaveStateWorld w;
    w.sim.spawn_enemy_side(w.c);
    ASSERT_TRUE(w.sim.ai_commanders[1].has_value());
    const SaveState s = w.sim.save_state();
    ASSERT_TRUE(s.ai_commanders[1].has_value());
    EXPECT_EQ(*s.ai_commanders[1], w.sim.ai_commanders[1]->to_saved());
    // Side 0 is compared with the live world, so the test holds whether or not a new world gives
    // that side a commander.
    EXPECT_EQ(s.ai_commanders[0].has_value(), w.sim.ai_commanders[0].has_value());
}

TEST(SaveState, FactionsCellsTickAndWar) {
    SaveStateWorld w;
    FactionState& f = w.sim.factions[1];
    // The lists differ in length on purpose. Stocks are saved as (regolith, metal) pairs up to the
    // shorter list, so the third regolith value, 3.0, has no partner and is dropped.
    f.workshop_regolith = {1.0f, 2.0f, 3.0f};
    f.workshop_metal = {4.0f, 5.0f};
    f.resources = {11.0f, 12.0f, 13.0f, 14.0f};
    f.factory_queue = 6;
    f.spawn_count = 9;
    // Inserted out of order: the snapshot must list cells by first coordinate, then by second,
    // with negatives first, giving (-2, 7), (5, -1), (5, 1).
    w.sim.depleted_cells[{5, 1}] = {3.0f, 40};
    w.sim.depleted_cells[{-2, 7}] = {1.0f, 20};
    w.sim.depleted_cells[{5, -1}] = {2.0f, 30};
    w.sim.tick = 777;
    w.sim.war = 1;

    const SaveState s = w.sim.save_state();

    const SavedFaction& sf = s.factions[1];
    EXPECT_EQ(sf.workshop_stocks, (std::vector<std::pair<float, float>>{{1.0f, 4.0f}, {2.0f, 5.0f}}));
    EXPECT_EQ(sf.metal, 11.0f);
    EXPECT_EQ(sf.regolith, 12.0f);
    EXPECT_EQ(sf.water, 14.0f);
    EXPECT_EQ(sf.factory_queue, 6u);
    EXPECT_EQ(sf.spawn_count, 9u);
    const std::vector<MinedCell> cells = {{{-2, 7}, 1.0f, 20}, {{5, -1}, 2.0f, 30}, {{5, 1}, 3.0f, 40}};
    EXPECT_EQ(s.depleted_cells, cells);
    EXPECT_EQ(s.tick, 777u);
    EXPECT_EQ(s.war, 1);
}

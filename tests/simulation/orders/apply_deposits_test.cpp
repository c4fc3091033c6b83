/*
 * Checks how deposit commands rewrite a world's deposit list and everything that refers to it by
 * position. Units hold a deposit index in gather_deposit and factions hold parallel extractor
 * lists, so a reordered list must renumber them all. The helpers fill an empty world and return
 * indices, then apply1 sends one command and the test reads back the columns, lists and log. A log
 * capture has to be open before the command whose line is looked for.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/log.h"
#include "simulation/production/deposits.h"
#include "simulation/simulation.h"
#include "simulation/order_site.h"

using namespace vesk;

namespace {

// The seed is pinned because the regeneration and gather-at tests compare the world's deposits
// with what generate_deposits returns for this same seed.
Simulation apply_deposits_empty_world() {
    Simulation sim = order_site::empty_world();
    sim.seed = 424242;
    return sim;
}

// Returns the last row, where the spawned unit landed. In an empty world the first unit is 0, so
// the Gather tests can write ids 0 to 3 outright.
size_t unit(Simulation& sim, uint8_t faction, double east_m) {
    sim.spawn_unit(order_site::at(east_m), order_site::at(east_m), faction, 0.0);
    return sim.units.size() - 1;
}

// A full deposit, amount equal to max. One number fills both cell coordinates, and SetDeposits
// recognises a deposit by that cell rather than by its index.
Deposit deposit(double east_m, int32_t cell, float max = 300.0f) {
    Deposit d;
    d.normal = order_site::at(east_m);
    d.radius_m = 15.0;
    d.max = max;
    d.amount = max;
    d.cell = {cell, cell};
    return d;
}

// Puts a finished building straight into the list. building_damage runs parallel to buildings, so
// both grow together and the returned index fits either.
size_t building(Simulation& sim, BuildingKind k, double east_m, uint8_t faction) {
    Building b = Building::create(k, order_site::at(east_m), {0, 0, 1}, BuildingState::operational());
    b.faction = faction;
    sim.buildings.push_back(b);
    sim.building_damage.push_back(0.0f);
    return sim.buildings.size() - 1;
}

void apply1(Simulation& sim, const Command& c) { sim.apply(std::vector<Command>{c}); }

}  // namespace

// Old indices 0, 1, 2 hold cells 1, 2, 3. Index 1 is in use by the miner and index 2 by the
// extractor, so after the command the list reads cells 7, 1, 2, 3: the two new ones first, then
// the two carried over.
TEST(SetDeposits, KeepsDepositsInUseAndMovesTheirMiners) {
    Simulation sim = apply_deposits_empty_world();
    sim.deposits = {deposit(0, 1), deposit(100, 2), deposit(200, 3)};
    const size_t miner = unit(sim, 0, 100);
    const size_t lost = unit(sim, 0, 5);
    sim.units.gather_deposit[miner] = 1;
    sim.units.gather_deposit[lost] = 40;  // beyond the list
    sim.units.contacts_built[miner] = 1;
    // An extractor stands on deposit 2 and side 1 lists it.
    const size_t ex = building(sim, BuildingKind::Extractor, 200, 1);
    // Two pairs with the same building: the one for deposit 2 must be renumbered to 3, the one for
    // deposit 0 must go, although cell 1 is also in the new list.
    sim.factions[1].extractor_deposits = {2, 0};
    sim.factions[1].extractor_buildings = {ex, ex};
    const uint64_t version = sim.deposits_version;

    // The new list lacks cells 2 and 3 but repeats cell 1.
    apply1(sim, cmd::SetDeposits{{deposit(500, 7), deposit(600, 1)}});
    ASSERT_EQ(sim.deposits.size(), 4u);
    EXPECT_EQ(sim.deposits[2].cell, (Cell{2, 2}));  // carried over in ascending old order
    EXPECT_EQ(sim.deposits[3].cell, (Cell{3, 3}));
    EXPECT_EQ(sim.units.gather_deposit[miner], 2);
    // An index that pointed past the old list becomes -1, the value for no deposit, instead of
    // landing on some new entry.
    EXPECT_EQ(sim.units.gather_deposit[lost], -1);
    // Deposit 0 was not in use, so side 1's pair for it is dropped.
    EXPECT_EQ(sim.factions[1].extractor_deposits, (std::vector<uint64_t>{3}));
    EXPECT_EQ(sim.factions[1].extractor_buildings, (std::vector<uint64_t>{ex}));
    // One command raises the version by one, however many deposits were added or carried.
    EXPECT_EQ(sim.deposits_version, version + 1);
    ASSERT_EQ(sim.deposit_obstacles.size(), 4u);
    // Obstacles are rebuilt one per deposit in list order, with the radius turned from metres into
    // an angle by dividing by R.
    EXPECT_EQ(sim.deposit_obstacles[3].radius, 15.0 / R);
    EXPECT_EQ(sim.units.contacts_built[miner], 0);

    // A deposit with the miner's cell in the next list takes its place.
    apply1(sim, cmd::SetDeposits{{deposit(100, 2)}});
    // Cell 2 is in the new list itself, so nothing is carried over for it and the miner's index
    // goes from 2 to 0.
    EXPECT_EQ(sim.units.gather_deposit[miner], 0);
}

// Two deposits against one building cannot be paired, so the building list is emptied. The deposit
// list is still renumbered: 0 survives because the miner uses it, 1 is unused and drops out, which
// turns {1, 0} into {0}.
TEST(SetDeposits, UnpairedExtractorListsLoseTheirBuildings) {
    Simulation sim = apply_deposits_empty_world();
    sim.deposits = {deposit(0, 1), deposit(100, 2)};
    sim.units.gather_deposit.clear();
    const size_t miner = unit(sim, 0, 0);
    sim.units.gather_deposit[miner] = 0;
    sim.factions[0].extractor_deposits = {1, 0};
    sim.factions[0].extractor_buildings = {9};
    // With this flag set the command leaves deposit_obstacles as they are, so the hand-made circle
    // of radius 1 must survive.
    sim.deposit_obstacles_fixed = 1;
    sim.deposit_obstacles = {Circle{order_site::SITE, 1.0}};
    apply1(sim, cmd::SetDeposits{{}});
    EXPECT_EQ(sim.factions[0].extractor_deposits, (std::vector<uint64_t>{0}));
    EXPECT_TRUE(sim.factions[0].extractor_buildings.empty());
    EXPECT_EQ(sim.deposit_obstacles, (std::vector<Circle>{Circle{order_site::SITE, 1.0}}));
}

// The first focus is three times as long as the site vector, yet the list equals the one generated
// for the unit vector: the focus counts as a direction. The command takes metres,
// generate_deposits an angle.
TEST(RegenDeposits, SameFocusGivesTheSameListAndDugCellsComeBack) {
    Simulation sim = apply_deposits_empty_world();
    apply1(sim, cmd::RegenDeposits{order_site::SITE * 3.0, 3000.0});
    const std::vector<Deposit> first = sim.deposits;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, simulation::generate_deposits(sim.seed, order_site::SITE, 3000.0 / R));
    sim.tick = 50;
    // The record carries the current tick, 50, and its 10 must replace the generated amount of
    // that cell alone.
    sim.depleted_cells[first[0].cell] = DepletedCell{10.0f, 50};
    apply1(sim, cmd::RegenDeposits{order_site::SITE, 3000.0});
    ASSERT_EQ(sim.deposits.size(), first.size());
    EXPECT_EQ(sim.deposits[0].amount, 10.0f);
    for (size_t i = 1; i < first.size(); i++) EXPECT_EQ(sim.deposits[i], first[i]) << i;
}

// Takes a deposit the generator is known to yield near the site while the world's own list is
// empty, so an order there has to append it first.
TEST(GatherAt, AppendsTheGeneratedDepositUnderThePoint) {
    Simulation sim = apply_deposits_empty_world();
    const std::vector<Deposit> around = simulation::generate_deposits(sim.seed, order_site::at(0), 2000.0 / R);
    ASSERT_FALSE(around.empty());
    const Deposit target = around.back();
    const size_t u = unit(sim, 0, 0);

    {
        log::Capture cap;
        // The point is right but the cell is not the generated one, so no deposit is added and no
        // order is logged.
        apply1(sim, cmd::GatherAt{0, {static_cast<uint32_t>(u)}, {9999, 9999}, target.normal});
        EXPECT_TRUE(sim.deposits.empty());
        EXPECT_FALSE(cap.contains("BUS Gather"));
    }
    sim.tick = 9;
    sim.depleted_cells[target.cell] = DepletedCell{7.0f, 9};
    apply1(sim, cmd::GatherAt{0, {static_cast<uint32_t>(u)}, target.cell, target.normal});
    ASSERT_EQ(sim.deposits.size(), 1u);
    EXPECT_EQ(sim.deposits[0].cell, target.cell);
    EXPECT_EQ(sim.deposits[0].amount, 7.0f);
    EXPECT_EQ(sim.units.gather_deposit[u], 0);
    EXPECT_EQ(sim.units.gather_manual[u], 1);
    // A second order at the same place finds it in the list.
    apply1(sim, cmd::GatherAt{0, {static_cast<uint32_t>(u)}, target.cell, target.normal});
    EXPECT_EQ(sim.deposits.size(), 1u);
}

// Of five ids one qualifies: 0 still carries 5, 2 has a build site, 3 is on the other side and 77
// is beyond the table. Unit 1 leaves its workshop shift.
TEST(Gather, WorkshopWorkersOnlyBetweenLoads) {
    log::Capture cap;
    Simulation sim = apply_deposits_empty_world();
    sim.deposits = {deposit(0, 1)};
    const size_t loaded = unit(sim, 0, 10);
    const size_t nearly_empty = unit(sim, 0, 20);
    const size_t builder = unit(sim, 0, 30);
    const size_t enemy = unit(sim, 1, 40);
    sim.units.workshop_shift[loaded] = 0;
    sim.units.load[loaded] = 5.0f;
    sim.units.workshop_shift[nearly_empty] = 0;
    // A load of 0.0005 counts as empty; taking the order sets it to exactly 0.
    sim.units.load[nearly_empty] = 0.0005f;
    sim.units.group[nearly_empty] = 3;
    sim.units.has_move[nearly_empty] = 1;
    sim.units.build_site[builder] = 0;
    apply1(sim, cmd::Gather{0, {0, 1, 2, 3, 77}, 0});
    EXPECT_EQ(sim.units.gather_deposit[loaded], -1);
    EXPECT_EQ(sim.units.workshop_shift[loaded], 0);
    EXPECT_EQ(sim.units.gather_deposit[nearly_empty], 0);
    EXPECT_EQ(sim.units.workshop_shift[nearly_empty], -1);
    EXPECT_EQ(sim.units.load[nearly_empty], 0.0f);
    EXPECT_EQ(sim.units.group[nearly_empty], 0u);
    EXPECT_EQ(sim.units.has_move[nearly_empty], 0);
    EXPECT_EQ(sim.units.gather_deposit[builder], -1);
    EXPECT_EQ(sim.units.gather_deposit[enemy], -1);
    EXPECT_TRUE(cap.contains("BUS Gather: залежь #0 назначена 1 тессаринам (тик 0)"));

    // Without ids the selected units go; one already there only changes its manual flag.
    sim.units.selected[nearly_empty] = 1;
    sim.units.gather_manual[nearly_empty] = 1;
    sim.units.group[nearly_empty] = 5;
    sim.gather_order(0, {}, 0, 0);
    EXPECT_EQ(sim.units.gather_manual[nearly_empty], 0);
    // Group 5 stays because the unit already gathers there, whereas the first assignment had reset
    // group 3 to 0.
    EXPECT_EQ(sim.units.group[nearly_empty], 5u);
    EXPECT_TRUE(cap.contains("BUS Gather: залежь #0 назначена 1 тессаринам (тик 0)"));
    apply1(sim, cmd::Gather{0, {0}, 1});  // no deposit 1: nothing
    EXPECT_EQ(sim.units.gather_deposit[loaded], -1);
}

// A side 1 extractor stands on the deposit in all three cases. Without a pairing it forbids manual
// gathering; with one, side 0's own extractor decides, by whether its carriers are above zero.
TEST(Gather, ExtractorsDecideOverTheirDeposits) {
    struct Case {
        const char* name;
        bool paired;
        uint32_t carriers;
        bool assigned;
        const char* line;
    };
    const Case cases[] = {
        {"foreign extractor", false, 4, false, "BUS Gather: залежь #0 занята экстрактором — ручной сбор запрещён (тик 0)"},
        {"own running extractor", true, 4, true, "BUS Gather: залежь #0 назначена 1 тессаринам (тик 0)"},
        {"own stopped extractor", true, 0, false,
         "BUS Gather: экстрактор залежи #0 остановлен (лимит 0) — приказ отклонён (тик 0)"},
    };
    for (const Case& k : cases) {
        log::Capture cap;
        Simulation sim = apply_deposits_empty_world();
        sim.deposits = {deposit(0, 1)};
        const size_t u = unit(sim, 0, 10);
        // Three metres east lies inside the deposit's 15 m radius, so this extractor occupies it.
        const size_t on_deposit = building(sim, BuildingKind::Extractor, 3, 1);
        // The paired extractor may stand elsewhere: the pairing decides.
        const size_t elsewhere = building(sim, BuildingKind::Extractor, 900, 0);
        sim.buildings[elsewhere].carriers = k.carriers;
        if (k.paired) {
            sim.factions[0].extractor_deposits = {0};
            sim.factions[0].extractor_buildings = {elsewhere};
        }
        (void)on_deposit;
        apply1(sim, cmd::Gather{0, {static_cast<uint32_t>(u)}, 0});
        EXPECT_EQ(sim.units.gather_deposit[u], k.assigned ? 0 : -1) << k.name;
        EXPECT_TRUE(cap.contains(k.line)) << k.name;
    }
}

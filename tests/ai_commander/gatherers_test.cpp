/*
 * Tests two workforce decisions around a colony: which units gather regolith and how many carriers
 * each fabricator gets. send_gatherers() needs an anchor building and a usable deposit, compares
 * the units already gathering with the free store room, and orders free units to a deposit chosen
 * in rotation. carrier_check() splits the workforce among the fabricators and corrects one of them
 * per call. Views are not updated by the orders, so repeated calls see the same units again.
 */
#include <gtest/gtest.h>

#include "ai_commander/fixtures.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

using K = BuildingKind;

// Works on its own copy and returns it, so it can wrap building(), whose result is powered by
// default.
AiVisibleBuilding gatherers_unpowered(AiVisibleBuilding b) {
    b.powered = false;
    return b;
}

AiWorldView gather_view(float capacity, float regolith) {
    AiWorldView v = view_at(100);
    v.regolith_capacity = capacity;
    v.resources.regolith = regolith;
    // The main base is unpowered because a main base serves as anchor without power; the anchor
    // test below covers this rule.
    v.buildings = {gatherers_unpowered(building(0, K::MainBase, 0, HOME))};
    v.deposits = {deposit({5, 5}, at(80, 0), DepositKind::Regolith)};
    return v;
}

std::vector<uint32_t> gather_ids(const std::optional<Command>& c) {
    // No command and a command of another kind both give an empty list, so callers can compare ids
    // without checking first.
    if (!c || !std::holds_alternative<cmd::GatherAt>(*c)) return {};
    return std::get<cmd::GatherAt>(*c).ids;
}

}  // namespace

TEST(AiGatherers, WantFollowsTheFreeStoreRoom) {
    AiCommander c = commander();
    AiWorldView v = gather_view(400.0f, 300.0f);  // want 2
    v.units = {unit(9, 0, at(10, 0)), unit(3, 0, at(20, 0)), unit(7, 0, at(30, 0)), unit(1, 0, at(40, 0)),
               unit(5, 0, at(50, 0)), unit(0, 1, at(5, 0))};
    // The lowest ids win, not the closest units: unit 9 is nearest at 10 m and is not chosen. Unit
    // 0 would sort first but belongs to the other side.
    EXPECT_EQ(gather_ids(c.send_gatherers(v, AiColony(colony(HOME)))), (std::vector<uint32_t>{1, 3}));
    // Two already gathering (at any deposit near the colony) are enough.
    v.units.push_back(unit(20, 0, at(-100, 0), UnitActivity::Gathering));
    v.units.push_back(unit(21, 0, at(0, 200), UnitActivity::Gathering));
    // Two are wanted and two already gather, so nothing is ordered although five units are still
    // free.
    EXPECT_FALSE(c.send_gatherers(v, AiColony(colony(HOME))).has_value());
}

TEST(AiGatherers, OnlyFreeUnitsAtMostThree) {
    AiCommander c = commander();
    AiWorldView v = gather_view(2000.0f, 0.0f);
    v.units = {unit(1, 0, at(10, 0), UnitActivity::Moving),   unit(2, 0, at(10, 0), UnitActivity::Carrier),
               unit(3, 0, at(10, 0), UnitActivity::Building), unit(4, 0, at(10, 0)),
               unit(5, 0, at(10, 0)),                         unit(6, 0, at(10, 0)),
               unit(7, 0, at(10, 0)),                         unit(8, 0, at(300, 0))};
    // Units 1 to 3 are busy moving, carrying or building. Four to six fill the limit of three,
    // which leaves unit 7 idle even with an empty store.
    EXPECT_EQ(gather_ids(c.send_gatherers(v, AiColony(colony(HOME)))), (std::vector<uint32_t>{4, 5, 6}));
}

TEST(AiGatherers, OrdersCycleOverTheThreeNearestDeposits) {
    AiCommander c = commander();
    AiWorldView v = gather_view(2000.0f, 0.0f);
    v.units = {unit(1, 0, at(10, 0))};
    // By distance the usable deposits are {1, 0} at 50 m, {2, 0} at 100 m and {5, 0} at 180 m. The
    // ice and the deposit holding exactly 40 are filtered out first, and {4, 0} at 200 m is fourth
    // although it is listed first.
    v.deposits = {deposit({4, 0}, at(0, 200), DepositKind::Regolith), deposit({1, 0}, at(0, 50), DepositKind::Ore),
                  deposit({9, 9}, at(0, 10), DepositKind::Ice), deposit({2, 0}, at(0, 100), DepositKind::Regolith),
                  deposit({3, 0}, at(0, 150), DepositKind::Regolith, 40.0f),  // not above 40
                  deposit({5, 0}, at(0, 180), DepositKind::Regolith), deposit({6, 0}, at(0, 400), DepositKind::Regolith)};
    const std::pair<int32_t, int32_t> expected[] = {{1, 0}, {2, 0}, {5, 0}, {1, 0}, {2, 0}};
    for (const auto& cell : expected) {
        const auto got = c.send_gatherers(v, AiColony(colony(HOME)));
        ASSERT_TRUE(got && std::holds_alternative<cmd::GatherAt>(*got));
        EXPECT_EQ(std::get<cmd::GatherAt>(*got).cell, cell);
    }
    // The counter goes up with each order and is not reset after three; the fourth order returns
    // to the first deposit because the position is taken modulo three.
    EXPECT_EQ(c.gather_rotation, 5u);
}

TEST(AiGatherers, AnchorIsAnOperationalMainBaseOrAPoweredWarehouse) {
    struct Row {
        AiVisibleBuilding anchor;
        bool sends;
    };
    // A main base qualifies without power but not while under construction, even at 0.9. A
    // warehouse needs power. A main base of the other side, or one 300 m away, does not count.
    const Row rows[] = {{gatherers_unpowered(building(0, K::MainBase, 0, HOME)), true},
                        {building(0, K::MainBase, 0, HOME, BuildingState::construction(0.9f)), false},
                        {gatherers_unpowered(building(0, K::Warehouse, 0, HOME)), false},
                        {building(0, K::Warehouse, 0, HOME), true},
                        {building(0, K::MainBase, 1, HOME), false},
                        {building(0, K::MainBase, 0, at(300, 0)), false}};
    for (const Row& row : rows) {
        AiCommander c = commander();
        AiWorldView v = gather_view(2000.0f, 0.0f);
        v.buildings = {row.anchor};
        v.units = {unit(1, 0, at(10, 0))};
        EXPECT_EQ(c.send_gatherers(v, AiColony(colony(HOME))).has_value(), row.sends) << debug_name(row.anchor.kind);
    }
}

namespace {

// MainBase and Extractor stand, so the next kind is a Reactor costing 120 regolith.
AiWorldView carrier_view(size_t workers, float regolith, std::vector<uint32_t> carriers) {
    AiWorldView v = view_at(100);
    v.resources.regolith = regolith;
    v.buildings = {building(1, K::MainBase, 0, HOME), building(3, K::Extractor, 0, at(0, 60))};
    // The view lists the fabricators out of index order, so the expected results show that shares
    // are handed out by index and not by position in the view.
    const uint64_t indices[] = {9, 4, 6};  // sorted by index: 4, 6, 9
    for (size_t i = 0; i < carriers.size(); i++) {
        AiVisibleBuilding f = building(indices[i], K::Fabricator, 0, at(40.0 * i + 40, 0));
        f.carriers = carriers[i];
        v.buildings.push_back(f);
    }
    for (uint32_t i = 0; i < workers; i++) {
        // These four roles all count towards the workforce and repeat in this order: nine workers
        // are three free and two each gathering, carrying and building.
        const UnitActivity roles[] = {UnitActivity::Free, UnitActivity::Gathering, UnitActivity::Carrier,
                                      UnitActivity::Building};
        v.units.push_back(unit(i, 0, at(-20, 0), roles[i % 4]));
    }
    v.units.push_back(unit(100, 0, at(-20, 0), UnitActivity::Moving));  // not a worker here
    v.units.push_back(unit(101, 0, at(-20, 0), UnitActivity::Fighting));
    return v;
}

std::optional<std::pair<uint64_t, uint32_t>> carriers_set(const std::optional<Command>& c) {
    if (!c) return std::nullopt;
    // std::get throws if the command is of another kind, so a wrong command fails the test instead
    // of passing as no change.
    const auto& s = std::get<cmd::SetBuildingCarriers>(*c);
    return std::pair{s.idx, s.carriers};
}

}  // namespace

TEST(AiCarriers, WorkforceSharedAmongFabricators) {
    using P = std::pair<uint64_t, uint32_t>;
    struct Row {
        size_t workers;
        float regolith;
        std::vector<uint32_t> carriers;  // in view order: indices 9, 4, 6
        std::optional<P> expected;
    };
    // 9 workers, 400 regolith, reserve 120: surplus 7, total 7, due 3, 2, 2 by index 4, 6, 9.
    const Row rows[] = {{9, 400.0f, {0, 0, 0}, P{4, 3}},
                        {9, 400.0f, {0, 3, 0}, P{6, 2}},
                        {9, 400.0f, {0, 3, 2}, P{9, 2}},
                        {9, 400.0f, {2, 3, 2}, std::nullopt},
                        {1, 161.0f, {0, 0, 0}, P{4, 1}},
                        {1, 161.0f, {0, 1, 0}, std::nullopt},
                        {9, 159.0f, {0, 4, 2}, P{4, 0}},
                        {9, 159.0f, {5, 0, 0}, P{9, 0}}};
    for (const Row& row : rows) {
        AiCommander c = commander();
        const AiWorldView v = carrier_view(row.workers, row.regolith, row.carriers);
        EXPECT_EQ(carriers_set(c.carrier_check(v, colony(HOME))), row.expected) << row.workers << " " << row.regolith;
    }
}

TEST(AiCarriers, CappedAtTwentyPerFabricator) {
    AiCommander c = commander();
    // Sixty workers and ample regolith would give the single fabricator far more than 20, so the
    // result shows the cap and not a shortage.
    const AiWorldView v = carrier_view(60, 5000.0f, {0});
    EXPECT_EQ(carriers_set(c.carrier_check(v, colony(HOME))), (std::pair<uint64_t, uint32_t>{9, 20}));
}

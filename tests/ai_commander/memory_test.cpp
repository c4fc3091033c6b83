#include <gtest/gtest.h>

#include "ai_commander/fixtures.h"

using namespace vesk;
using namespace vesk::ai_test;

TEST(AiMemory, ForgetsByAge) {
    AiCommander c = commander();
    AiWorldView seen = view_at(100);
    seen.units = {unit(4, 1, at(0, 0))};
    seen.buildings = {building(9, BuildingKind::Reactor, 1, at(10, 0))};
    seen.deposits = {deposit({1, 2}, at(20, 0), DepositKind::Ore)};
    c.update_memory(seen);
    // Far away, never settled: only age counts.
    const DVec3 elsewhere = at(50000, 0);
    c.update_memory(view_at(5500, elsewhere));
    EXPECT_TRUE(c.seen_units.contains(4));
    c.update_memory(view_at(5501, elsewhere));
    EXPECT_FALSE(c.seen_units.contains(4));
    c.update_memory(view_at(54100, elsewhere));
    EXPECT_TRUE(c.seen_buildings.contains(9));
    EXPECT_TRUE(c.seen_deposits.contains({1, 2}));
    c.update_memory(view_at(54101, elsewhere));
    EXPECT_FALSE(c.seen_buildings.contains(9));
    EXPECT_FALSE(c.seen_deposits.contains({1, 2}));
}

TEST(AiMemory, SettledCameraForgetsWhatItNoLongerSees) {
    AiCommander c = commander();
    AiWorldView seen = view_at(100);
    seen.units = {unit(1, 1, at(0, 0)), unit(2, 1, at(50, 0)), unit(3, 1, at(2000, 0))};
    seen.buildings = {building(5, BuildingKind::Reactor, 1, at(30, 0)), building(6, BuildingKind::MainBase, 1, at(60, 0))};
    seen.deposits = {deposit({0, 0}, at(5, 0), DepositKind::Regolith)};
    c.update_memory(seen);

    // Moving camera over the place: nothing is forgotten.
    AiWorldView moving = view_at(200);
    c.update_memory(moving);
    EXPECT_EQ(c.seen_units.size(), 3u);
    // Settled for 7 ticks only: still nothing.
    c.update_memory(view_at(200, HOME, 500.0, 193));
    EXPECT_EQ(c.seen_units.size(), 3u);
    // Settled for 8: unit 1 and building 5, inside the circle and unseen, are forgotten; unit 2
    // and building 6 are seen again; unit 3 is outside the circle; the deposit stays.
    AiWorldView settled = view_at(200, HOME, 500.0, 192);
    settled.units = {unit(2, 1, at(40, 0), UnitActivity::Moving, 60.0f)};
    settled.buildings = {building(6, BuildingKind::MainBase, 1, at(60, 0))};
    c.update_memory(settled);
    EXPECT_FALSE(c.seen_units.contains(1));
    ASSERT_TRUE(c.seen_units.contains(2));
    EXPECT_EQ(c.seen_units.at(2).unit.health, 60.0f);  // replaced whole
    EXPECT_EQ(c.seen_units.at(2).seen_tick, 200u);
    EXPECT_TRUE(c.seen_units.contains(3));
    EXPECT_FALSE(c.seen_buildings.contains(5));
    EXPECT_TRUE(c.seen_buildings.contains(6));
    EXPECT_TRUE(c.seen_deposits.contains({0, 0}));

    // An entry seen 8 ticks ago is not yet forgotten by a settled look.
    AiWorldView recent = view_at(300);
    recent.units = {unit(7, 1, at(0, 0))};
    c.update_memory(recent);
    c.update_memory(view_at(308, HOME, 500.0, 250));
    EXPECT_TRUE(c.seen_units.contains(7));
    c.update_memory(view_at(309, HOME, 500.0, 250));
    EXPECT_FALSE(c.seen_units.contains(7));
}

TEST(AiMemory, LastSeenEnemyPrefersBuildingsThenLatestThenGreaterKey) {
    AiCommander c = commander();
    EXPECT_FALSE(c.last_seen_enemy(0).has_value());
    AiWorldView a = view_at(100);
    a.buildings = {building(3, BuildingKind::Reactor, 1, at(100, 0)), building(8, BuildingKind::Reactor, 1, at(200, 0)),
                   building(9, BuildingKind::Reactor, 0, at(300, 0))};
    c.update_memory(a);
    AiWorldView b = view_at(200, at(90000, 0));
    b.units = {unit(1, 1, at(90000, 0))};
    c.update_memory(b);
    // Building seen at 100 beats the unit seen at 200; of the two at tick 100, index 8 wins.
    EXPECT_EQ(c.last_seen_enemy(0), std::optional<DVec3>(at(200, 0)));
    // For side 1 the "enemy" is side 0's building 9.
    EXPECT_EQ(c.last_seen_enemy(1), std::optional<DVec3>(at(300, 0)));
    c.seen_buildings.clear();
    AiWorldView d = view_at(200, at(90000, 0));
    d.units = {unit(1, 1, at(90000, 0)), unit(5, 1, at(90010, 0)), unit(2, 0, at(90020, 0))};
    c.update_memory(d);
    EXPECT_EQ(c.last_seen_enemy(0), std::optional<DVec3>(at(90010, 0)));
}

/*
 * Checks where a colony's guards are sent by calling guard_colony on hand-built views and
 * comparing the ids, the target and next_guard_tick. The small builder supplies war mode and a row
 * of idle units, while remembered enemies are written straight into the commander's memory. With
 * an enemy known, half the idle units advance towards it; without one, all of them go to a ring
 * around the colony.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/log.h"
#include "ai_commander/fixtures.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

AiWorldView war_view(uint64_t t, size_t idle, bool war = true) {
    AiWorldView v = view_at(t);
    v.war_mode = war;
    for (uint32_t i = 0; i < idle; i++) v.units.push_back(unit(10 + i, 0, at(5.0 * i, 0)));
    return v;
}

cmd::MatchOrder order(const std::optional<Command>& c) {
    EXPECT_TRUE(c && std::holds_alternative<cmd::MatchOrder>(*c));
    // An empty result fails the test here but still yields a default order, so the caller's later
    // checks run; another command type makes std::get throw.
    return c ? std::get<cmd::MatchOrder>(*c) : cmd::MatchOrder{};
}

}  // namespace

TEST(AiGuard, HalfAdvanceTowardsTheRememberedEnemy) {
    AiCommander c = commander();
    c.verbose = true;
    SeenBuilding enemy;
    enemy.building = building(3, BuildingKind::Reactor, 1, at(0, 1000));
    c.seen_buildings[3] = enemy;
    SeenUnit farther;
    farther.unit = unit(77, 1, at(0, -2000));
    c.seen_units[77] = farther;
    log::Capture capture;
    const auto o = order(c.guard_colony(war_view(500, 4), colony(HOME)));
    // Of the idle ids 10 to 13 every second one goes, so two stay behind.
    EXPECT_EQ(o.ids, (std::vector<uint32_t>{11, 13}));
    EXPECT_LT(ground_distance_m(o.target, at(0, 600)), 0.01);
    EXPECT_TRUE(capture.contains("ИИ: 2 тессарин к границе с противником (сбор в 600 м)"));
    EXPECT_EQ(c.next_guard_tick, 800u);
    EXPECT_FALSE(c.guard_colony(war_view(799, 4), colony(HOME)).has_value());
}

TEST(AiGuard, OnlyTheFirstTwentyFourIdleUnitsCount) {
    AiCommander c = commander();
    SeenUnit enemy;
    enemy.unit = unit(77, 1, at(300, 0));
    c.seen_units[77] = enemy;
    AiWorldView v = war_view(0, 30);
    // The gatherer stands first to show that the limit of 24 counts idle units only: if it took a
    // place, 23 would remain and 11 would go.
    v.units.insert(v.units.begin(), unit(5, 0, at(1, 0), UnitActivity::Gathering));
    EXPECT_EQ(order(c.guard_colony(v, colony(HOME))).ids.size(), 12u);
}

TEST(AiGuard, WithoutEnemyAllGoToTheGuardRing) {
    struct Row {
        uint32_t first_id;
        double theta;
    };
    // The first id sets the angle: 0 gives (120, 0), while 1 gives about (-88, 81), also 120 m
    // out.
    for (const Row row : {Row{0, 0.0}, Row{1, 2.399963229728653}}) {
        AiCommander c = commander();
        AiWorldView v = war_view(0, 0);
        for (uint32_t i = 0; i < 5; i++) v.units.push_back(unit(row.first_id + i, 0, at(0, 10.0 * i)));
        const auto o = order(c.guard_colony(v, colony(HOME)));
        EXPECT_EQ(o.ids.size(), 5u);
        EXPECT_LT(ground_distance_m(o.target, at(120 * std::cos(row.theta), 120 * std::sin(row.theta))), 0.01);
    }
}

TEST(AiGuard, NothingWithoutWarOrWithFewerThanFourAndTimerUntouched) {
    for (const auto& [idle, war] : {std::pair<size_t, bool>{3, true}, {10, false}}) {
        AiCommander c = commander();
        AiWorldView v = war_view(50, idle, war);
        // Moving and fighting units raise the total to five, yet three idle ones are still too
        // few.
        v.units.push_back(unit(90, 0, at(1, 1), UnitActivity::Moving));
        v.units.push_back(unit(91, 0, at(1, 1), UnitActivity::Fighting));
        EXPECT_FALSE(c.guard_colony(v, colony(HOME)).has_value());
        EXPECT_EQ(c.next_guard_tick, 0u);
    }
}

TEST(AiGuard, EnemyAtTheSiteGivesThePointZeroMetresAway) {
    AiCommander c = commander();
    SeenBuilding enemy;
    enemy.building = building(3, BuildingKind::Reactor, 1, HOME);
    c.seen_buildings[3] = enemy;
    // The direction to an enemy at zero distance is undefined; a NaN target would fail this
    // comparison.
    EXPECT_LT(ground_distance_m(order(c.guard_colony(war_view(0, 4), colony(HOME))).target, HOME), 1e-6);
}

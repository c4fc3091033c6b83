#include <gtest/gtest.h>

#include <cmath>

#include "core/log.h"
#include "ai_commander/fixtures.h"
#include "world/rng.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

// A late-game commander that has just finished a survey.
AiCommander late_game() {
    AiCommander c = commander();
    for (int i = 0; i < 8; i++) c.colonies.push_back(colony(at(1000.0 * i, 0)));
    c.surveys_done = 4;
    c.war_factor = 1.5f;
    return c;
}

AiWorldView late_view(uint64_t t) {
    AiWorldView v = view_at(t);
    v.tessarin_built = 1000;
    return v;
}

}  // namespace

TEST(AiWar, StrengthOfUnitsAndBuildings) {
    AiCommander c = commander();
    c.seen_units[1] = SeenUnit{unit(1, 0, HOME), 3000};
    c.seen_units[2] = SeenUnit{unit(2, 1, HOME, UnitActivity::Free, 50.0f), 300};  // w 0.5: 0.45
    c.seen_buildings[3] = SeenBuilding{building(3, BuildingKind::MainBase, 1, HOME), 3000};
    AiVisibleBuilding unpowered = building(4, BuildingKind::Reactor, 0, HOME, BuildingState::operational(), 50.0f);
    unpowered.powered = false;
    c.seen_buildings[4] = SeenBuilding{unpowered, 3000};  // 1.8 · 0.5 · 0.7
    c.seen_buildings[5] = SeenBuilding{building(5, BuildingKind::TessFactory, 0, HOME, BuildingState::construction(0.2f)),
                                       3000};  // 3.0 · 0.35
    const auto [own, enemy] = c.war_strength(view_at(3000));
    EXPECT_NEAR(own, 1.4f + 0.63f + 1.05f, 1e-5f);
    EXPECT_NEAR(enemy, 0.45f + 3.5f, 1e-5f);
}

TEST(AiWar, TwoNetFavourableAssessmentsDeclareWar) {
    AiCommander c = late_game();
    c.seen_units[1] = SeenUnit{unit(1, 0, HOME), 0};
    // Own 1.4 against no enemy: threshold 1 · 1.5 · (1 + 1.8 / 2) = 2.85: unfavourable.
    // Strong: 20 own units at full health and age 0 give 28.
    const auto strong = [&](AiCommander& k, uint64_t t) {
        for (uint32_t i = 0; i < 20; i++) k.seen_units[i] = SeenUnit{unit(i, 0, HOME), t};
    };
    const auto weak = [&](AiCommander& k) { k.seen_units.clear(); };

    strong(c, 1000);
    EXPECT_FALSE(c.assess_war(late_view(1000)).has_value());
    EXPECT_EQ(c.war_votes, 1);
    EXPECT_EQ(c.next_war_check_tick, 1900u);
    EXPECT_FALSE(c.assess_war(late_view(1899)).has_value());  // too early: nothing changes
    EXPECT_EQ(c.war_votes, 1);
    weak(c);
    EXPECT_FALSE(c.assess_war(late_view(1900)).has_value());
    EXPECT_EQ(c.war_votes, 0);
    strong(c, 2800);
    EXPECT_FALSE(c.assess_war(late_view(2800)).has_value());
    EXPECT_EQ(c.war_votes, 1);
    strong(c, 3700);
    const auto war = c.assess_war(late_view(3700));
    ASSERT_TRUE(war.has_value());
    EXPECT_EQ(std::get<cmd::DeclareWar>(*war).faction, 0);
    EXPECT_EQ(c.next_strike_tick, 3700u);

    // No assessment before the late game or in war.
    AiCommander early = late_game();
    early.colonies.pop_back();
    strong(early, 1000);
    EXPECT_FALSE(early.assess_war(late_view(1000)).has_value());
    EXPECT_EQ(early.war_votes, 0);
}

TEST(AiWar, ThresholdWithoutRememberedEnemy) {
    AiCommander c = late_game();
    c.verbose = true;
    // Own exactly at the threshold 1.5 · (1 + 1.8/2) = 2.85 votes for war: 2 units at 100 hp
    // (2.8) fall short, a third at 5 hp (0.45) tips it.
    c.seen_units[1] = SeenUnit{unit(1, 0, HOME), 1000};
    c.seen_units[2] = SeenUnit{unit(2, 0, HOME), 1000};
    log::Capture capture;
    c.assess_war(late_view(1000));
    EXPECT_EQ(c.war_votes, 0);
    EXPECT_TRUE(capture.contains("ИИ: оценка войны 2.8 против 0.0, неизвестность x1.90, порог 1.50, подтверждений 0"));
    c.seen_units[3] = SeenUnit{unit(3, 0, HOME, UnitActivity::Free, 5.0f), 1900};
    c.seen_units[1].seen_tick = 1900;
    c.seen_units[2].seen_tick = 1900;
    c.assess_war(late_view(1900));
    EXPECT_EQ(c.war_votes, 1);
}

namespace {

// A commander at war with one colony at HOME and an enemy building remembered far away.
AiCommander at_war(bool coin) {
    AiCommander c = commander();
    c.coin = coin;
    c.colonies = {colony(HOME)};
    c.seen_buildings[50] = SeenBuilding{building(50, BuildingKind::MainBase, 1, at(20000, 0)), 0};
    return c;
}

AiWorldView strike_war_war_view(uint64_t t, const DVec3& focus, std::optional<uint64_t> settled, double altitude) {
    AiWorldView v = view_at(t, focus, 1000.0, settled, altitude);
    v.war_mode = true;
    return v;
}

}  // namespace

TEST(AiStrike, GatherAtAColonyThenLookAtTheEnemyThenAttackUnitsFirst) {
    AiCommander c = at_war(true);
    // Not over the colony: look at it from 14 km.
    auto r = c.strike(strike_war_war_view(100, at(9000, 0), std::nullopt, 1300.0));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(std::get<cmd::AiCameraLook>(*r).altitude_m, 14000.0);
    EXPECT_EQ(c.mission.kind, AiMission::Kind::StrikeCollect);
    EXPECT_EQ(c.strike_target, std::optional<DVec3>(HOME));
    // Over it, settled: all eligible units join (coin), builders and avatars do not.
    AiWorldView over = strike_war_war_view(200, HOME, 190, 14000.0);
    over.units = {unit(9, 0, at(10, 0), UnitActivity::Gathering), unit(4, 0, at(20, 0)),
                  unit(2, 0, at(30, 0), UnitActivity::Building), unit(7, 0, at(40, 0), UnitActivity::Avatar),
                  unit(5, 0, at(50, 0)), unit(1, 1, at(60, 0))};
    r = c.strike(over);
    EXPECT_EQ(c.strike_group, (std::vector<uint32_t>{4, 5, 9}));  // Free first, then by id
    EXPECT_FALSE(c.strike_target.has_value());
    EXPECT_EQ(c.mission.kind, AiMission::Kind::StrikeTarget);
    ASSERT_TRUE(r.has_value());  // at once a look at the enemy from 2.8 km
    EXPECT_EQ(std::get<cmd::AiCameraLook>(*r).altitude_m, 2800.0);

    // Over the enemy but moving: the group waits.
    EXPECT_FALSE(c.strike(strike_war_war_view(300, at(20000, 0), std::nullopt, 2800.0)).has_value());
    EXPECT_EQ(c.strike_group.size(), 3u);
    // Settled: units are attacked before buildings.
    AiWorldView enemy = strike_war_war_view(400, at(20000, 0), 390, 2800.0);
    enemy.buildings = {building(50, BuildingKind::MainBase, 1, at(20000, 0))};
    enemy.units = {unit(30, 0, at(20010, 0)), unit(31, 1, at(20020, 0))};
    const uint64_t before = c.rng;
    r = c.strike(enemy);
    ASSERT_TRUE(r.has_value());
    const auto& attack = std::get<cmd::MatchAttack>(*r);
    EXPECT_EQ(attack.enemy, 31u);
    EXPECT_EQ(attack.ids, (std::vector<uint32_t>{4, 5, 9}));
    EXPECT_TRUE(c.strike_group.empty());
    EXPECT_EQ(c.next_strike_tick, 400u + 3900u + 30u * (rng::output(rng::advance(before)) % 60));
}

TEST(AiStrike, GroupSizesAndDroppedStrikes) {
    // Without coin and under 1000 built: 3 to 8 units.
    for (uint64_t seed = 0; seed < 40; seed++) {
        AiCommander c = at_war(false);
        c.rng = seed;
        AiWorldView over = strike_war_war_view(200, HOME, 190, 14000.0);
        for (uint32_t i = 0; i < 20; i++) over.units.push_back(unit(i, 0, at(i, 0)));
        c.strike(over);
        EXPECT_GE(c.strike_group.size(), 3u);
        EXPECT_LE(c.strike_group.size(), 8u);
    }
    // A group of one is not formed.
    AiCommander one = at_war(true);
    AiWorldView lonely = strike_war_war_view(200, HOME, 190, 14000.0);
    lonely.units = {unit(1, 0, HOME)};
    EXPECT_FALSE(one.strike(lonely).has_value());
    EXPECT_TRUE(one.strike_group.empty());
    EXPECT_EQ(one.next_strike_tick, 1100u);

    // Enemy forgotten while a group exists: dissolved, next strike in 3600.
    AiCommander forgot = at_war(true);
    forgot.strike_group = {1, 2};
    forgot.seen_buildings.clear();
    EXPECT_FALSE(forgot.strike(strike_war_war_view(500, HOME, 400, 1300.0)).has_value());
    EXPECT_TRUE(forgot.strike_group.empty());
    EXPECT_EQ(forgot.next_strike_tick, 4100u);

    // Nothing to attack at the enemy's place: dropped, next in 3900 to 5670.
    AiCommander empty = at_war(true);
    empty.strike_group = {1, 2};
    EXPECT_FALSE(empty.strike(strike_war_war_view(500, at(20000, 0), 400, 2800.0)).has_value());
    EXPECT_TRUE(empty.strike_group.empty());
    EXPECT_GE(empty.next_strike_tick, 500u + 3900u);
    EXPECT_LE(empty.next_strike_tick, 500u + 5670u);

    // Buildings are attacked when no enemy unit is in view.
    AiCommander b = at_war(true);
    b.strike_group = {1, 2};
    AiWorldView base = strike_war_war_view(500, at(20000, 0), 400, 2800.0);
    base.buildings = {building(50, BuildingKind::MainBase, 1, at(20000, 0))};
    const auto r = b.strike(base);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(std::get<cmd::MatchAttackBuilding>(*r).building, 50u);
}

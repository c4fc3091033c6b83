/*
 * Exercises the commander's camera looks, survey cycle, landing points and deposit choice against
 * small hand-built views. Each test seeds a commander, calls one decision method with a view at a
 * chosen tick, and checks both the optional command and the state left behind: cool-down tick,
 * survey target and generator state. Calls on one commander build on each other through that
 * state, so the order of the steps matters. Random draws are pinned by comparing c.rng with the
 * same generator advanced by hand.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "ai_commander/fixtures.h"
#include "world/rng.h"

using namespace vesk;
using namespace vesk::ai_test;

TEST(AiCamera, LookAtCoolsDownAndSkipsWhereItAlreadyHeads) {
    AiCommander c = commander();
    const AiWorldView v = view_at(100);
    // The direction is scaled by 3 so that the length check below proves look_at normalises its
    // focus.
    const auto first = c.look_at(v, at(1000, 0) * 3.0, 2800.0);
    ASSERT_TRUE(first.has_value());
    const auto& look = std::get<cmd::AiCameraLook>(*first);
    EXPECT_EQ(look.faction, 0);
    EXPECT_NEAR(glm::length(look.focus), 1.0, 1e-12);
    EXPECT_EQ(look.altitude_m, 2800.0);
    // The look at tick 100 sets a 15-tick cool-down: 114 is refused and 115 is the first tick
    // accepted again.
    EXPECT_EQ(c.next_camera_tick, 115u);
    EXPECT_FALSE(c.look_at(view_at(114), at(-3000, 0), 1300.0).has_value());
    EXPECT_TRUE(c.look_at(view_at(115), at(-3000, 0), 1300.0).has_value());

    // Already heading there (target within 1 m, altitude within 1 m): none, no new cool-down.
    AiCommander d = commander();
    AiWorldView heading = view_at(200);
    heading.camera.target = at(500, 0);
    heading.camera.target_altitude_m = 2800.0;
    EXPECT_FALSE(d.look_at(heading, at(500.5, 0), 2800.5).has_value());
    // A suppressed look leaves the cool-down at 0, which is why the next call at the same tick 200
    // can still succeed. There the point matches exactly, but 2802 differs from 2800 by 2 m, and
    // one difference beyond 1 m is enough.
    EXPECT_EQ(d.next_camera_tick, 0u);
    EXPECT_TRUE(d.look_at(heading, at(500, 0), 2802.0).has_value());
}

TEST(AiCamera, LandingAndSurveyPointsKeepTheirRings) {
    AiCommander c = commander(5);
    for (int i = 0; i < 300; i++) {
        const uint64_t before = c.rng;
        const DVec3 p = c.landing_point_near(HOME);
        // Every call must consume exactly one advance2 step. A retry loop with a varying number of
        // draws would shift all later random decisions for the same seed.
        EXPECT_EQ(c.rng, rng::advance2(before));
        // The 1e-6 m slack on both ring edges absorbs rounding in the spherical offset and
        // distance maths.
        EXPECT_GE(ground_distance_m(p, HOME), 48.0 - 1e-6);
        EXPECT_LE(ground_distance_m(p, HOME), 62.0 + 1e-6);
    }
    const DVec3 enemy = at(4000, 0);
    for (uint64_t s = 0; s < 200; s++) {
        AiCommander d = commander(s);
        // The remembered enemy building is the centre of the survey ring. Tick 600 is the earliest
        // tick at which a survey may start, as the next test shows with 599.
        d.seen_buildings[1] = SeenBuilding{building(1, BuildingKind::MainBase, 1, enemy), 10};
        const auto look = d.survey_start(view_at(600));
        ASSERT_TRUE(d.survey_target.has_value());
        EXPECT_EQ(d.mission.kind, AiMission::Kind::Survey);
        const double dist = ground_distance_m(*d.survey_target, enemy);
        EXPECT_GE(dist, 120.0 - 1e-6);
        EXPECT_LE(dist, 540.0 + 1e-6);
        ASSERT_TRUE(look.has_value());
        EXPECT_EQ(std::get<cmd::AiCameraLook>(*look).altitude_m, 2800.0);
    }
}

// Each refusal isolates one condition: no remembered enemy at tick 600, a tick too early at 599,
// then war mode at 600 with the enemy known. The commander is reused, so a refusal must not leave
// a survey target behind.
TEST(AiSurvey, StartNeedsAnEnemyTimeAndPeace) {
    AiCommander c = commander();
    EXPECT_FALSE(c.survey_start(view_at(600)).has_value());  // no enemy remembered
    EXPECT_FALSE(c.survey_target.has_value());
    c.seen_units[3] = SeenUnit{unit(3, 1, at(3000, 0)), 10};
    EXPECT_FALSE(c.survey_start(view_at(599)).has_value());
    AiWorldView war = view_at(600);
    war.war_mode = true;
    EXPECT_FALSE(c.survey_start(war).has_value());
    EXPECT_FALSE(c.survey_target.has_value());
}

// Walks one survey through three calls: correct the altitude, wait for the camera to settle, then
// finish. The first two must keep survey_target, because it is what the next call continues from.
TEST(AiSurvey, FinishesOnlySettledOverThePointAtSurveyAltitude) {
    AiCommander c = commander();
    const DVec3 p = at(2000, 0);
    c.survey_target = p;
    // In view but at another target altitude: moved to 2800 m first.
    const auto look = c.survey_step(view_at(1000, p, 1500.0, 900, 14000.0));
    ASSERT_TRUE(look.has_value());
    EXPECT_EQ(std::get<cmd::AiCameraLook>(*look).altitude_m, 2800.0);
    EXPECT_TRUE(c.survey_target.has_value());
    // Over it at 2800 m but not settled: wait.
    EXPECT_FALSE(c.survey_step(view_at(1020, p, 600.0, std::nullopt, 2800.0)).has_value());
    EXPECT_TRUE(c.survey_target.has_value());
    // Settled: finished.
    const uint64_t before = c.rng;
    EXPECT_FALSE(c.survey_step(view_at(1040, p, 600.0, 1030, 2800.0)).has_value());
    EXPECT_FALSE(c.survey_target.has_value());
    EXPECT_EQ(c.surveys_done, 1u);
    // The generator is advanced first and the output is read from the new state. The pause is 750
    // ticks plus 0 to 24 steps of 30, so finishing at tick 1040 puts the next survey between 1790
    // and 2510.
    const uint32_t r = rng::output(rng::advance(before));
    EXPECT_EQ(c.next_survey_tick, 1040u + 750u + 30u * (r % 25));
    EXPECT_EQ(c.rng, rng::advance(before));
}

TEST(AiCamera, ChooseDepositPrefersRegolithNeverIceAndDrawsOnlyWithACandidate) {
    AiCommander c = commander();
    const std::vector<AiVisibleDeposit> deposits = {
        deposit({0, 0}, at(200, 0), DepositKind::Ore),
        deposit({0, 1}, at(900, 0), DepositKind::Regolith),
        deposit({0, 2}, at(300, 0), DepositKind::Ice),
        deposit({0, 3}, at(250, 0), DepositKind::Regolith, 80.0f),            // too little
        deposit({0, 4}, at(260, 0), DepositKind::Regolith, 500.0f, false),    // not buildable
        deposit({0, 5}, at(150, 0), DepositKind::Regolith),                   // too near
    };
    uint64_t before = c.rng;
    // With the range 180 to 1200 m, one regolith deposit passes every filter: cell {0, 1} at 900
    // m. It wins over valid ore at 200 m, so the kind outranks closeness.
    auto chosen = c.choose_deposit(deposits, HOME, 180.0, 1200.0);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->cell, (std::pair<int32_t, int32_t>{0, 1}));
    // One generator step is spent even though a single regolith deposit is left to pick from.
    EXPECT_EQ(c.rng, rng::advance(before));

    const std::vector<AiVisibleDeposit> ore_and_ice = {deposit({0, 0}, at(500, 0), DepositKind::Ore),
                                                       deposit({1, 0}, at(400, 0), DepositKind::Ice)};
    // Without regolith, ore is the fallback. The ice is nearer, at 400 m against 500 m, and is
    // still passed over.
    chosen = c.choose_deposit(ore_and_ice, HOME, 0.0, 6000.0);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->kind, DepositKind::Ore);

    before = c.rng;
    const std::vector<AiVisibleDeposit> only_ice = {deposit({1, 0}, at(400, 0), DepositKind::Ice)};
    EXPECT_FALSE(c.choose_deposit(only_ice, HOME, 0.0, 6000.0).has_value());
    // A fruitless call must leave the generator untouched, otherwise views without candidates
    // would change later draws.
    EXPECT_EQ(c.rng, before);
}

TEST(AiCamera, NearestExpeditionIsWatchedFromLowAltitude) {
    AiCommander c = commander();
    c.colonies = {colony(HOME)};
    EXPECT_FALSE(c.look_at_nearest_expedition(view_at(10)).has_value());
    // The farther party is listed first, so taking the first entry instead of the nearest would
    // fail the focus check.
    c.expeditions = {AiExpedition{{1}, at(5000, 0), at(5000, 0), 0}, AiExpedition{{2}, at(3000, 0), at(3000, 0), 0}};
    const auto look = c.look_at_nearest_expedition(view_at(10));
    ASSERT_TRUE(look.has_value());
    EXPECT_LT(ground_distance_m(std::get<cmd::AiCameraLook>(*look).focus, at(3000, 0)), 1e-6);
    EXPECT_EQ(std::get<cmd::AiCameraLook>(*look).altitude_m, 1300.0);
    // Already framing it from 1300 m: none.
    EXPECT_FALSE(c.look_at_nearest_expedition(view_at(100, at(3000, 0), 300.0)).has_value());
}

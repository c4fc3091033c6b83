/*
 * Checks three parts of the built-in commander: how a seed becomes its starting state, how that
 * state is written to a saved record and rebuilt from one, and how often it thinks. The expected
 * random values are recomputed by stepping the same generator outside the commander, so the tests
 * fix the number and order of draws as well as the results. A draw that is added, dropped or moved
 * fails here even where the value it yields still looks plausible.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ai_commander/ai_commander.h"
#include "world/rng.h"

using namespace vesk;

namespace {
// Unit length; the tests scale it by 2.0 or 1.5 to tell a normalised copy from one stored as
// given.
const DVec3 START = normalize(DVec3(0.3, 0.2, 0.9));
}

TEST(AiCommanderSeed, FreshCommanderFromTheSideOneSeed) {
    const uint64_t world_seed = 123456789;
    const AiCommander c = AiCommander::create(world_seed ^ AI_SEED_SIDE1, START * 2.0, true);
    // The side constant is spelled out here, so a change to AI_SEED_SIDE1 alone fails the test.
    uint64_t s = world_seed ^ 0x3ff7645921a76e21ULL;
    const uint64_t s1 = rng::advance(s);
    const uint64_t s2 = rng::advance(s1);
    EXPECT_EQ(c.rng, s2);
    EXPECT_EQ(c.rng, rng::advance2(world_seed ^ AI_SEED_SIDE1));
    // The first draw gives the war factor and the second the coin, which is true when the lowest
    // output bit is 0. The comparison is exact, so the commander must do the same single-precision
    // arithmetic.
    EXPECT_EQ(c.war_factor, 1.15f + 0.5f * rng::unit_float(rng::output(s1)));
    EXPECT_EQ(c.coin, (rng::output(s2) & 1u) == 0);
    const DVec3 start = normalize(START * 2.0);
    EXPECT_EQ(c.home_site, start);
    EXPECT_EQ(c.reference_point, start);
    EXPECT_EQ(c.anchor_point, start);
    EXPECT_TRUE(c.verbose);
    EXPECT_EQ(c.branch, "-");
    EXPECT_EQ(c.next_think_tick, 0u);
    EXPECT_EQ(c.next_survey_tick, 600u);
    EXPECT_EQ(c.next_war_check_tick, 900u);
    EXPECT_EQ(c.next_strike_tick, 0u);
    EXPECT_EQ(c.colony_index, 0u);
    EXPECT_EQ(c.scout_unit, -1);
    EXPECT_EQ(c.last_ordered_unit, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(c.mission.kind, AiMission::Kind::Start);
    EXPECT_FALSE(c.first_colony_tick.has_value());
    EXPECT_TRUE(c.colonies.empty());
    EXPECT_TRUE(c.queued_commands.empty());
    EXPECT_TRUE(c.strike_group.empty());
    EXPECT_FALSE(c.hopper_flight.has_value());
    EXPECT_EQ(c.olympus, OlympusState::Idle);
}

TEST(AiCommanderSeed, WarFactorAndCoinOverManySeeds) {
    int heads = 0;
    for (uint64_t seed = 0; seed < 400; seed++) {
        const AiCommander c = AiCommander::create(seed ^ AI_SEED_SIDE0, START, false);
        EXPECT_GE(c.war_factor, 1.15f);
        EXPECT_LT(c.war_factor, 1.65f);
        heads += c.coin ? 1 : 0;
    }
    // A fair coin gives about 200 heads in 400. The bounds are wide enough that only a stuck or
    // strongly biased bit misses them, and the seeds are fixed, so the count repeats on every run.
    EXPECT_GT(heads, 100);
    EXPECT_LT(heads, 300);
}

TEST(AiCommanderSeed, RandomPointNearDrawsTwiceFromItsOwnGenerator) {
    AiCommander c = AiCommander::create(77, START, false);
    const uint64_t before = c.rng;
    const DVec3 p = c.random_point_near(START);
    // A call costs exactly two steps of the generator; a retry or a third draw would shift every
    // later random choice.
    EXPECT_EQ(c.rng, rng::advance2(before));
    const double d = ground_distance_m(p, START);
    EXPECT_GE(d, 1500.0 - 1e-6);
    EXPECT_LE(d, 3500.0 + 1e-6);
    // The call also changes the commander: the new point becomes both home_site and anchor_point,
    // while the argument becomes reference_point.
    EXPECT_EQ(c.home_site, p);
    EXPECT_EQ(c.anchor_point, p);
    EXPECT_EQ(c.reference_point, START);
    // The second place keeps the argument as given, not normalised.
    const DVec3 q = START * 1.5;
    c.random_point_near(q);
    EXPECT_EQ(c.reference_point, q);
    for (int k = 0; k < 200; k++) {
        const DVec3 r = c.random_point_near(START);
        EXPECT_GE(ground_distance_m(r, START), 1500.0 - 1e-6);
        EXPECT_LE(ground_distance_m(r, START), 3500.0 + 1e-6);
    }
}

TEST(AiCommanderSaved, ToSavedCopiesThePersistentFieldsInOrder) {
    AiCommander c = AiCommander::create(5, START, false);
    c.first_colony_tick = 4000;
    // The numbers 4000, 4100, 3, 0x1f and 2 all differ, so a copy from the wrong field shows: data
    // must be 4000 and marker 2.
    c.colonies.push_back(AiColony{START, normalize(DVec3(1, 1, 1)), 4000, 4100, 3, 0x1f, 2});
    c.colonies.push_back(AiColony{normalize(DVec3(0, 1, 1)), START, 9000, 0, 0, 0, 0});
    c.colony_index = 1;
    c.reference_point = DVec3(0, 2, 0);
    const SavedAiCommander s = c.to_saved();
    EXPECT_EQ(s.head, std::optional<uint64_t>(4000));
    ASSERT_EQ(s.colonies.size(), 2u);
    EXPECT_EQ(s.colonies[0].points[0], START);
    EXPECT_EQ(s.colonies[0].points[1], normalize(DVec3(1, 1, 1)));
    EXPECT_EQ(s.colonies[0].data, 4000u);
    EXPECT_EQ(s.colonies[0].marker, 2);
    EXPECT_EQ(s.rng_state, c.rng);
    EXPECT_EQ(s.home_points[0], c.home_site);
    EXPECT_EQ(s.home_points[1], DVec3(0, 2, 0));  // copied as is
    EXPECT_EQ(s.home_points[2], c.anchor_point);
    EXPECT_EQ(s.temper, c.war_factor);
    EXPECT_EQ(s.colony_cursor, 1u);
    EXPECT_EQ(s.flag, c.coin ? 1 : 0);
}

TEST(AiCommanderSaved, FromSavedRestartsTimersFromTheTick) {
    SavedAiCommander s;
    s.head = 100;
    s.colonies = {SavedAiColony{{DVec3(0, 0, 2), DVec3(0, 3, 0)}, 77, 5},
                  SavedAiColony{{DVec3(2, 0, 0), DVec3(0, 0, 1)}, 88, 0}};
    s.rng_state = 0xfeed;
    // Places of length 3, 4 and 5 along the axes normalise to plain axis vectors, which EXPECT_EQ
    // can compare without a tolerance.
    s.home_points = {DVec3(0, 0, 3), DVec3(0, 4, 0), DVec3(5, 0, 0)};
    s.temper = 1.3f;
    s.colony_cursor = 9;
    s.flag = 1;
    const AiCommander c = AiCommander::from_saved(s, 5000, true);
    EXPECT_EQ(c.first_colony_tick, std::optional<uint64_t>(100));
    EXPECT_EQ(c.rng, 0xfeedu);
    EXPECT_EQ(c.war_factor, 1.3f);
    EXPECT_TRUE(c.coin);
    EXPECT_EQ(c.home_site, DVec3(0, 0, 1));
    EXPECT_EQ(c.reference_point, DVec3(0, 1, 0));
    EXPECT_EQ(c.anchor_point, DVec3(1, 0, 0));
    ASSERT_EQ(c.colonies.size(), 2u);
    EXPECT_EQ(c.colonies[0].site, DVec3(0, 0, 1));
    EXPECT_EQ(c.colonies[0].deposit, DVec3(0, 1, 0));
    EXPECT_EQ(c.colonies[0].founded_tick, 77u);
    EXPECT_EQ(c.colonies[0].skipped_kinds, 5);
    EXPECT_EQ(c.colonies[0].refusals, 0u);
    EXPECT_EQ(c.colony_index, 1u);  // limited to the last colony
    // The mission is rebuilt from the colonies: with at least one it is a Colony mission at the
    // limited index, with none it is Start.
    EXPECT_EQ(c.mission, (AiMission{AiMission::Kind::Colony, 1}));
    EXPECT_TRUE(c.verbose);
    // Timers count from the loading tick 5000: camera +0, think +60, founder recall +600, survey
    // +900 and war check +1200. The strike timer goes back to 0 instead.
    EXPECT_EQ(c.next_think_tick, 5060u);
    EXPECT_EQ(c.next_camera_tick, 5000u);
    EXPECT_EQ(c.next_survey_tick, 5900u);
    EXPECT_EQ(c.next_war_check_tick, 6200u);
    EXPECT_EQ(c.next_founder_recall_tick, 5600u);
    EXPECT_EQ(c.next_strike_tick, 0u);
    EXPECT_EQ(c.last_ordered_unit, std::numeric_limits<uint64_t>::max());
    // Round trip of the persistent part (places normalised on the way in).
    const SavedAiCommander back = c.to_saved();
    EXPECT_EQ(back.rng_state, s.rng_state);
    EXPECT_EQ(back.colony_cursor, 1u);
    EXPECT_EQ(back.colonies[1].data, 88u);

    SavedAiCommander empty;
    // With no colonies there is no last index to limit the cursor to, and an unsigned size minus
    // one would wrap round, so 4 must become 0.
    empty.colony_cursor = 4;
    const AiCommander e = AiCommander::from_saved(empty, 10, false);
    EXPECT_EQ(e.colony_index, 0u);
    EXPECT_EQ(e.mission.kind, AiMission::Kind::Start);
}

TEST(AiCommanderThink, ThinksEveryEightToTwelveTicks) {
    AiCommander c = AiCommander::create(3, START, false);
    AiWorldView view;
    for (uint64_t t = 0; t < 2000;) {
        view.tick = t;
        const uint64_t before = c.rng;
        c.tick(view);  // what it orders is the development cycle's matter; here only the schedule counts
        EXPECT_EQ(c.rng, rng::advance(before));
        EXPECT_GE(c.next_think_tick, t + 8);
        EXPECT_LE(c.next_think_tick, t + 12);
        // The delay comes from the generator state after the single draw: the output modulo 5 is 0
        // to 4, so a think at tick 100 puts the next one at 108 to 112. The loop then jumps
        // straight to that tick, so each call is one that thinks.
        EXPECT_EQ(c.next_think_tick, t + 8 + rng::output(c.rng) % 5);
        t = c.next_think_tick;
    }
}

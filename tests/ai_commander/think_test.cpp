/*
 * Feeds hand-built world views to the commander's tick and checks what it leaves behind: the
 * branch taken, the returned commands, the counters and the tick-stamped timers. Tests reach a
 * situation by writing the commander's fields directly, so state set before one tick, or left by
 * it, decides the next. The branch text shows which path a think took. The last test runs two
 * commanders from one seed side by side and compares them command by command.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/log.h"
#include "core/numeric.h"
#include "ai_commander/fixtures.h"
#include "world/rng.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

// A colony at HOME whose whole base is remembered, with no free hands near it: the
// development wish is false, so the branch choice goes past "развитие".
AiWorldView built_colony_view(uint64_t t) {
    AiWorldView v = view_at(t, HOME, 500.0);
    const BuildingKind kinds[] = {BuildingKind::MainBase,    BuildingKind::Extractor, BuildingKind::Reactor,
                                  BuildingKind::Fabricator,  BuildingKind::TessFactory, BuildingKind::Warehouse};
    uint64_t i = 0;
    for (BuildingKind k : kinds) {
        // The counter is both id and spacing: the sixth building, the Warehouse, gets id 5 and
        // offset 100. The enemy base below takes id 40, clear of them all.
        v.buildings.push_back(building(i, k, 0, at(20.0 * static_cast<double>(i), 0)));
        ++i;
    }
    v.buildings.push_back(building(40, BuildingKind::MainBase, 1, at(300, 0)));  // an enemy in sight
    v.resources.metal = 250.0f;
    v.tessarin_alive = 5;
    return v;
}

}  // namespace

TEST(AiThink, OutputOrderReorderQueueBranchAndTheQueueIsEmptied) {
    AiCommander c = commander();
    c.colonies = {colony(HOME)};
    c.mission = AiMission{AiMission::Kind::Colony, 0};
    // Factions 7 and 8 are only markers: they let the checks tell the queued commands apart and
    // see that they leave in the order they went in.
    c.queued_commands = {cmd::DeclareWar{7}, cmd::HopperUnload{8}};
    const auto out = c.tick(built_colony_view(600));
    // One reorder, two queued commands and one from the branch. The assert also keeps the indexing
    // below within the vector.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<cmd::QueueTessarin>(out[0]));
    EXPECT_EQ(std::get<cmd::DeclareWar>(out[1]).faction, 7);
    EXPECT_EQ(std::get<cmd::HopperUnload>(out[2]).faction, 8);
    EXPECT_TRUE(std::holds_alternative<cmd::AiCameraLook>(out[3]));
    EXPECT_EQ(c.branch, "survey-старт");
    EXPECT_TRUE(c.queued_commands.empty());
    EXPECT_TRUE(c.survey_target.has_value());
}

TEST(AiThink, WithoutColoniesEveryOrdinaryThinkDevelops) {
    AiCommander c = commander();
    c.seen_buildings[3] = SeenBuilding{building(3, BuildingKind::MainBase, 1, at(3000, 0)), 0};
    // Time jumps by the commander's own schedule, so each pass is a due think. The loop ends only
    // because every tick moves next_think_tick forward.
    for (uint64_t t = 600; t < 3000; t = c.next_think_tick) {
        AiWorldView v = view_at(t, at(3000, 0), 100.0);
        v.buildings = {building(3, BuildingKind::MainBase, 1, at(3000, 0))};
        c.tick(v);
        EXPECT_EQ(c.branch, "развитие");
    }
}

TEST(AiThink, BuildRefusalsAreCountedOncePerTick) {
    AiCommander c = commander();
    c.colonies = {colony(HOME), colony(at(5000, 0))};
    // Refusals are charged to the colony at this index, so colony 0 must still read zero at the
    // end.
    c.colony_index = 1;
    // Keep the development cycle's periodic reset and colony rotation out of the count.
    c.next_counter_reset_tick = std::numeric_limits<uint64_t>::max();
    c.next_colony_switch_tick = std::numeric_limits<uint64_t>::max();
    // t is the view's tick and d the tick of the refusal it carries. The count returned is
    // cumulative over the calls.
    const auto deny = [&](uint64_t t, uint64_t d) {
        AiWorldView v = view_at(t);
        v.build_deny = BuildDeny{d, "НЕ ХВАТАЕТ РЕСУРСОВ"};
        c.tick(v);
        return c.colonies[1].refusals;
    };
    // Only a refusal newer than the last one counts: 90 gives 1, a repeat of 90 and the older 80
    // change nothing, and 150 gives 2.
    EXPECT_EQ(deny(100, 90), 1u);
    EXPECT_EQ(deny(120, 90), 1u);   // already counted
    EXPECT_EQ(deny(140, 80), 1u);   // older
    EXPECT_EQ(deny(160, 150), 2u);
    EXPECT_EQ(c.last_build_deny_tick, std::optional<uint64_t>(150));
    EXPECT_EQ(c.colonies[0].refusals, 0u);
    c.colony_index = 5;  // beyond the list: remembered, not counted
    EXPECT_EQ(deny(180, 170), 2u);
    EXPECT_EQ(c.last_build_deny_tick, std::optional<uint64_t>(170));
}

TEST(AiThink, PulseLineShowsThePreviousBranch) {
    AiCommander c = AiCommander::create(11, HOME, true);
    log::Capture capture;
    c.tick(view_at(0));
    // The pulse is written before this tick's branch is recorded, so the first one shows a dash.
    EXPECT_TRUE(capture.contains(
        "ИИ-0: пульс — ветка=-, attention=Start, колоний 0, экспедиций 0, survey=false, ударная_группа=0, "
        "рейс_хоппера=false, олимп=Idle, война=false"));
    EXPECT_EQ(c.next_pulse_tick, 1800u);
    c.colonies = {colony(HOME)};
    c.mission = AiMission{AiMission::Kind::Colony, 0};
    AiWorldView v = view_at(1800);
    v.war_mode = true;
    c.tick(v);
    // The branch is still the one chosen at tick 0, while the colony count, the attention and the
    // war flag already show what was set just before this tick.
    EXPECT_TRUE(capture.contains(
        "ИИ-0: пульс — ветка=развитие, attention=Colony(0), колоний 1, экспедиций 0, survey=false, "
        "ударная_группа=0, рейс_хоппера=false, олимп=Idle, война=true"));
}

TEST(AiThink, ConstructionWatchFollowsTheFirstOwnSite) {
    AiCommander c = commander();
    AiWorldView v = view_at(100);
    // Site 4 comes first in the list but belongs to side 1, so the watch must pass over it and
    // settle on 6.
    v.buildings = {building(4, BuildingKind::Reactor, 1, HOME, BuildingState::construction(0.1f)),
                   building(6, BuildingKind::Reactor, 0, HOME, BuildingState::construction(0.2f)),
                   building(7, BuildingKind::Reactor, 0, HOME, BuildingState::construction(0.3f))};
    c.tick(v);
    ASSERT_TRUE(c.construction_watch.has_value());
    EXPECT_EQ(*c.construction_watch, (ConstructionWatch{6, 100, 0.2f}));
    v.tick = 200;
    v.buildings[1].state = BuildingState::construction(0.2005f);  // not enough progress
    c.tick(v);
    // A gain of 0.0005 leaves both the tick and the stored progress alone; the baseline stays at
    // 0.2 and does not creep up to 0.2005.
    EXPECT_EQ(*c.construction_watch, (ConstructionWatch{6, 100, 0.2f}));
    v.tick = 300;
    v.buildings[1].state = BuildingState::construction(0.25f);
    c.tick(v);
    EXPECT_EQ(*c.construction_watch, (ConstructionWatch{6, 300, 0.25f}));
    v.tick = 400;
    // Removes site 6. The watch moves to 7 and starts afresh at tick 400, inheriting nothing from
    // the old site.
    v.buildings.erase(v.buildings.begin() + 1);
    c.tick(v);
    EXPECT_EQ(*c.construction_watch, (ConstructionWatch{7, 400, 0.3f}));
    v.buildings.clear();
    c.tick(v);
    EXPECT_FALSE(c.construction_watch.has_value());
}

TEST(AiThink, LateGameSurveyIsAbandonedAndMayRestartAtOnce) {
    AiCommander c = commander();
    for (int i = 0; i < 8; i++) c.colonies.push_back(colony(HOME));
    c.mission = AiMission{AiMission::Kind::Colony, 0};
    const DVec3 old_target = at(9000, 0);
    c.survey_target = old_target;
    c.survey_started_tick = 1000;
    // The survey has run 3701 - 1000 = 2701 ticks here, one more than the 2700 that the second
    // half shows to be still allowed.
    AiWorldView v = built_colony_view(3701);
    v.tessarin_built = 1000;
    c.tick(v);
    // Abandoning sets a cooldown up to tick 12701, yet the same think starts a new survey with
    // another target: the cooldown does not hold back this restart.
    EXPECT_EQ(c.survey_cooldown_tick, 3701u + 9000u);
    EXPECT_EQ(c.branch, "survey-старт");
    ASSERT_TRUE(c.survey_target.has_value());
    EXPECT_NE(*c.survey_target, old_target);
    EXPECT_EQ(c.survey_started_tick, 0u);

    // One tick short of the limit the survey goes on.
    AiCommander d = commander();
    for (int i = 0; i < 8; i++) d.colonies.push_back(colony(HOME));
    d.survey_target = old_target;
    d.survey_started_tick = 1000;
    AiWorldView w = built_colony_view(3700);
    w.tessarin_built = 1000;
    d.tick(w);
    EXPECT_EQ(d.branch, "survey");
    EXPECT_EQ(d.survey_target, std::optional<DVec3>(old_target));
}

TEST(AiThink, SameSeedSameViewsSameCommands) {
    AiCommander a = commander(99);
    AiCommander b = commander(99);
    a.colonies = b.colonies = {colony(HOME), colony(at(4000, 0))};
    // The views draw from a separate state, so building them never advances either commander's own
    // generator.
    uint64_t s = 12345;  // the views' own sequence
    size_t commands = 0;
    uint64_t t = 0;
    for (int think = 0; think < 1000; think++) {
        AiWorldView v = built_colony_view(t);
        const uint32_t k = rng::next_u32(s);
        v.war_mode = t > 3000;
        // The saturating subtraction matters on the first pass: at t = 0 it gives 0 instead of
        // wrapping to a huge tick.
        v.camera.settled_since_tick = (k & 1) ? std::optional<uint64_t>(sat_sub(t, uint64_t{10})) : std::nullopt;
        v.camera.focus = at(static_cast<double>(k % 9000), static_cast<double>((k >> 8) % 9000));
        v.camera.target_altitude_m = (k & 2) ? 14000.0 : 2800.0;
        // Up to 11 units, with every third one, from unit 0 on, given to side 1.
        for (uint32_t u = 0; u < k % 12; u++) v.units.push_back(unit(u, u % 3 == 0 ? 1 : 0, at(30.0 * u, 0)));
        const auto oa = a.tick(v);
        const auto ob = b.tick(v);
        ASSERT_EQ(oa.size(), ob.size());
        for (size_t i = 0; i < oa.size(); i++) EXPECT_EQ(debug_text(oa[i]), debug_text(ob[i]));
        commands += oa.size();
        EXPECT_EQ(a.next_think_tick, b.next_think_tick);
        // One clock serves both commanders, which holds only while their next think ticks agree,
        // as checked just above.
        t = a.next_think_tick;
    }
    // Equal generator states show that both drew the same amount of randomness, even where a draw
    // left no trace in the commands.
    EXPECT_EQ(a.rng, b.rng);
    // Two silent commanders would also match, so the run must have produced a fair number of
    // commands.
    EXPECT_GT(commands, 100u);
}

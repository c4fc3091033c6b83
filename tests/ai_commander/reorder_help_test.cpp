#include <gtest/gtest.h>

#include "ai_commander/fixtures.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

AiWorldView factory_view(float metal, uint32_t alive, uint32_t queue) {
    AiWorldView v = view_at(100);
    v.buildings = {building(0, BuildingKind::TessFactory, 0, at(0, 0))};
    v.resources.metal = metal;
    v.tessarin_alive = alive;
    v.spawn_queue = queue;
    return v;
}

}  // namespace

TEST(AiReorder, QueueLimitsFromMetalAndPopulation) {
    const AiCommander c = commander();
    struct Case {
        float metal;
        uint32_t alive;
        uint32_t queue;
        bool orders;
    };
    // Target population 6 (no base, no colony). Reserve 0 below 4 alive, 120 below target, 240 at it.
    const Case cases[] = {
        {250.0f, 5, 0, true},   // m = 130: limit 1
        {250.0f, 5, 1, false},  // a queue of 1 already blocks
        {19.0f, 2, 0, false},   // m = 19, reserve 0: nothing
        {20.0f, 2, 0, true},
        {520.0f, 5, 9, true},   // m = 400: limit 10
        {520.0f, 5, 10, false},
        {320.0f, 6, 3, true},   // at target, m = 80: limit 4
        {320.0f, 6, 4, false},
        {259.0f, 6, 0, false},  // at target, m = 19
    };
    for (const Case& k : cases) {
        const auto r = c.reorder_tessarin(factory_view(k.metal, k.alive, k.queue));
        EXPECT_EQ(r.has_value(), k.orders) << k.metal << " " << k.alive << " " << k.queue;
        if (r) {
            const auto& q = std::get<cmd::QueueTessarin>(*r);
            EXPECT_EQ(q.gate, DVec3(0.0));
            EXPECT_EQ(q.rally, DVec3(0.0));
        }
    }
}

TEST(AiReorder, NeedsAFactoryAndFewIdleHands) {
    AiCommander c = commander();
    AiWorldView v = factory_view(1000.0f, 5, 0);
    v.buildings[0].powered = false;  // an unpowered factory in view does not count
    EXPECT_FALSE(c.reorder_tessarin(v).has_value());
    // Remembered as Operational out of view (even unpowered): counts.
    AiVisibleBuilding remembered = building(7, BuildingKind::TessFactory, 0, at(5000, 0));
    remembered.powered = false;
    c.seen_buildings[7] = SeenBuilding{remembered, 50};
    EXPECT_TRUE(c.reorder_tessarin(v).has_value());

    AiWorldView idle = factory_view(1000.0f, 20, 0);
    for (uint32_t i = 0; i < 13; i++) idle.units.push_back(unit(i, 0, at(i, 0)));
    EXPECT_FALSE(c.reorder_tessarin(idle).has_value());
    idle.units.pop_back();
    EXPECT_TRUE(c.reorder_tessarin(idle).has_value());
    // More than 40 idle units remembered within the last 5400 ticks also stop it.
    AiCommander d = commander();
    for (uint32_t i = 0; i < 41; i++) d.seen_units[100 + i] = SeenUnit{unit(100 + i, 0, at(0, 0)), 50};
    EXPECT_FALSE(d.reorder_tessarin(factory_view(1000.0f, 20, 0)).has_value());
}

TEST(AiHelp, OlderUnfinishedColonyGetsTwoFreeHands) {
    AiCommander c = commander();
    const AiColony current = colony(HOME, 0);
    AiColony old_colony = colony(at(3000, 0), 0);
    old_colony.built_kinds = 1;  // MainBase only
    c.colonies = {current, old_colony};
    AiWorldView v = view_at(5400);
    v.units = {unit(1, 0, at(10, 0)), unit(2, 0, at(20, 0), UnitActivity::Gathering), unit(3, 1, at(5, 0)),
               unit(4, 0, at(30, 0)), unit(5, 0, at(40, 0)), unit(6, 0, at(400, 0))};
    EXPECT_FALSE(c.help_unfinished_colony(v, current).has_value());  // 5400 ticks old: not yet
    v.tick = 5401;
    const auto help = c.help_unfinished_colony(v, current);
    ASSERT_TRUE(help.has_value());
    const auto& order = std::get<cmd::MatchOrder>(*help);
    EXPECT_EQ(order.ids, (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(order.target, old_colony.site);
    // help_if_idle keeps a given command.
    const Command given = cmd::DeclareWar{0};
    EXPECT_EQ(c.help_if_idle(given, v, current)->index(), given.index());

    // A finished colony is no candidate.
    c.colonies[1].built_kinds = 1 | 2 | 8 | 32;
    EXPECT_FALSE(c.help_unfinished_colony(v, current).has_value());
}

TEST(AiHelp, NearestCandidateTooCloseGivesNoneWithoutTryingAnother) {
    AiCommander c = commander();
    const AiColony current = colony(HOME, 0);
    AiColony near = colony(at(200, 0), 0);
    near.built_kinds = 1;
    near.inspected_tick = 5;
    AiColony far = colony(at(3000, 0), 0);
    far.built_kinds = 1;
    far.inspected_tick = 9;
    c.colonies = {current, near, far};
    AiWorldView v = view_at(10000);
    v.units = {unit(1, 0, at(10, 0))};
    EXPECT_FALSE(c.help_unfinished_colony(v, current).has_value());
    c.colonies[1].inspected_tick = 10;  // now the far one is least recently inspected
    EXPECT_TRUE(c.help_unfinished_colony(v, current).has_value());
}

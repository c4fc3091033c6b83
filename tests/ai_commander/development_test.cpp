/*
 * Drives develop() through its branches: the search for a first site, founding, building, clearing
 * stalled sites, dissolving a colony and following expeditions. Each test puts the commander in a
 * prepared state, passes one view per call and checks the single optional command together with
 * the colony and expedition lists. Decisions that do not show up in the command are read from
 * captured log text. Periodic timers are moved far ahead where they could otherwise take the turn
 * from the branch under test.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/log.h"
#include "ai_commander/fixtures.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

using K = BuildingKind;

// A commander with no colony, camera at 14000 m over home, settled since tick 0.
AiWorldView search_view(uint64_t t) { return view_at(t, HOME, 500.0, 0, 14000.0); }

// A view framing the colony at HOME from 1300 m, settled.
AiWorldView colony_view(uint64_t t, float metal, float regolith) {
    // Capacity and power balance are the same for every caller, so tests using this view vary just
    // metal and regolith. Neither buildings nor units are present until a test adds them.
    AiWorldView v = view_at(t, HOME, 500.0, 0, 1300.0);
    v.resources = Resources{metal, regolith, 0.0f, 0.0f};
    v.regolith_capacity = 1000.0f;
    v.power_balance = 500.0f;
    return v;
}

// Moves the counter reset and carrier timers to tick 1,000,000, far beyond the highest tick used
// here, 57001. Left at their defaults they could fall due and change the state or the command
// being checked.
AiCommander with_colony(AiColony c) {
    AiCommander a = commander();
    a.colonies = {c};
    a.next_counter_reset_tick = 1'000'000;
    a.next_carrier_tick = 1'000'000;
    return a;
}

}  // namespace

TEST(AiDevelop, SearchSpiralAroundHome) {
    AiCommander c = commander();
    uint64_t t = 100;
    // The expected path turns by the golden angle at each step, with the radius cycling through
    // 2000 to 7000 m. Eight steps cover the wrap: step 5 is at 7000 m and step 6 is back at 2000
    // m.
    for (uint32_t s = 0; s < 8; s++) {
        const double theta = s * 2.399963229728653;
        const double r = (s % 6) * 1000.0 + 2000.0;
        const DVec3 p = at(r * std::cos(theta), r * std::sin(theta));
        AiWorldView v = search_view(t);
        if (s == 3) {  // already aiming there: nothing, the step stays
            v.camera.target = p;
            EXPECT_FALSE(c.develop(v).has_value());
            EXPECT_EQ(c.camera_search_step, 3u);
            // Turning the target away again at the same tick must produce the look that was
            // withheld, because the refused call used up neither the step nor the cool-down.
            v.camera.target = HOME;
        }
        const auto got = c.develop(v);
        ASSERT_TRUE(got && std::holds_alternative<cmd::AiCameraLook>(*got)) << s;
        EXPECT_LT(ground_distance_m(std::get<cmd::AiCameraLook>(*got).focus, p), 0.01) << s;
        EXPECT_EQ(std::get<cmd::AiCameraLook>(*got).altitude_m, 14000.0);
        EXPECT_EQ(c.mission.kind, AiMission::Kind::Start);
        // Advances by exactly the camera cool-down, so each look falls on the first tick that
        // allows it.
        t += 15;
    }
}

TEST(AiDevelop, FirstColonyFounderIsNearestHome) {
    for (bool units : {true, false}) {
        AiCommander c = commander();
        AiWorldView v = search_view(100);
        const DVec3 dep = at(500, 0);
        v.deposits = {deposit({1, 1}, dep, DepositKind::Regolith)};
        // Unit 3 is 20 m from the deposit and unit 7 is 100 m from home, so picking 7 proves the
        // distance is measured from home. Unit 2 stands on HOME but belongs to the other side.
        if (units) v.units = {unit(3, 0, at(480, 0)), unit(7, 0, at(-100, 0)), unit(2, 1, HOME)};
        const auto got = c.develop(v);
        ASSERT_EQ(c.colonies.size(), 1u);
        // The colony site is not the deposit itself but a point in the 48 to 62 m landing ring
        // around it.
        const double d = ground_distance_m(c.colonies[0].site, dep);
        EXPECT_GE(d, 48.0 - 1e-6);
        EXPECT_LE(d, 62.0 + 1e-6);
        EXPECT_EQ(c.mission, (AiMission{AiMission::Kind::Colony, 0}));
        // Without a unit to send, the colony is still recorded and the mission still changes;
        // there is just no order to give.
        if (!units) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got && std::holds_alternative<cmd::MatchOrder>(*got));
        EXPECT_EQ(std::get<cmd::MatchOrder>(*got).ids, (std::vector<uint32_t>{7}));
        EXPECT_EQ(c.last_ordered_unit, 7u);
    }
}

TEST(AiDevelop, KitNeedsOneHundredEightyMetalWithinTolerance) {
    // 179.98 is 0.02 short of 180 and fails, while 179.995 is 0.005 short and passes, so the
    // tolerance lies between those two gaps.
    for (const auto& [metal, text] : {std::pair{179.98f, "kit=false"}, std::pair{179.995f, "kit=true"}}) {
        AiCommander c = with_colony(colony(HOME));
        c.verbose = true;
        // The capture must be open before develop() runs, because the text is written during the
        // call.
        log::Capture capture;
        c.develop(colony_view(100, metal, 500.0f));
        EXPECT_TRUE(capture.contains(text)) << text;
    }
}

TEST(AiDevelop, WarehouseWaitsForTheUnitReserve) {
    // The warehouse costs 50 and 40 metal stays reserved for a unit, so 90 is the first amount
    // that builds and 89 postpones.
    for (const auto& [metal, builds] : {std::pair{89.0f, false}, std::pair{90.0f, true}}) {
        AiCommander c = with_colony(colony(HOME));
        c.verbose = true;
        AiWorldView v = colony_view(100, metal, 100.0f);
        // These five kinds already stand, which makes Warehouse the next one to build. Leaving one
        // out would have the commander consider that kind instead.
        v.buildings = {building(0, K::MainBase, 0, HOME), building(1, K::Extractor, 0, at(0, 60)),
                       building(2, K::Reactor, 0, at(60, 0)), building(3, K::Fabricator, 0, at(-60, 0)),
                       building(4, K::TessFactory, 0, at(0, -60))};
        log::Capture capture;
        const auto got = c.develop(v);
        const bool placed = got && std::holds_alternative<cmd::PlaceBuilding>(*got) &&
                            std::get<cmd::PlaceBuilding>(*got).kind == K::Warehouse;
        EXPECT_EQ(placed, builds) << metal;
        if (!builds) {
            // The message is matched word for word, including the rounded numbers, so a change to
            // its wording or number format must be made here too.
            EXPECT_TRUE(capture.contains("ИИ-0: откладываю Warehouse (металл 89, цена 50, резерв на тессарин 40)"));
        }
    }
}

TEST(AiDevelop, OneWorkerOneSiteNoMorePlacement) {
    for (const auto& [workers, places] : {std::pair{1u, false}, std::pair{2u, true}}) {
        AiCommander c = with_colony(colony(HOME));
        AiWorldView v = colony_view(100, 100.0f, 100.0f);
        v.buildings = {building(0, K::MainBase, 0, HOME, BuildingState::construction(0.3f))};
        // The workers are already busy building and still count. One worker with one open site
        // allows no second site; two workers do.
        for (uint32_t i = 0; i < workers; i++) v.units.push_back(unit(i, 0, at(20, 0), UnitActivity::Building));
        const auto got = c.develop(v);
        EXPECT_EQ(got && std::holds_alternative<cmd::PlaceBuilding>(*got), places) << workers;
    }
}

TEST(AiDevelop, TwentyFiveRefusalsSkipTheKind) {
    AiColony col = colony(HOME);
    col.refusals = 25;
    AiCommander c = with_colony(col);
    c.verbose = true;
    AiWorldView v = colony_view(100, 100.0f, 100.0f);
    v.buildings = {building(0, K::MainBase, 0, HOME, BuildingState::construction(0.3f))};
    // Two workers would permit a second site, as the test above shows, so the missing command here
    // comes from the 25 refusals.
    v.units = {unit(1, 0, at(20, 0)), unit(2, 0, at(20, 0))};
    log::Capture capture;
    EXPECT_FALSE(c.develop(v).has_value());
    // Skipping a kind sets its bit and returns the refusal counter to zero, so the next kind
    // starts with a fresh count. The call that does this places nothing.
    EXPECT_EQ(c.colonies[0].skipped_kinds, 1u << 2);  // Extractor
    EXPECT_EQ(c.colonies[0].refusals, 0u);
    EXPECT_TRUE(capture.contains("ИИ: вид Extractor непосилен на этой местности — пропускаю"));
}

TEST(AiDevelop, StalledSiteIsRemoved) {
    for (const auto& [t, removes] : {std::pair{1900ull, false}, std::pair{1901ull, true}}) {
        AiCommander c = with_colony(colony(HOME));
        // Watches building 42 with progress 0.2 last noted at tick 100. At tick 1900 the stall has
        // lasted 1800 ticks and is tolerated; at 1901 it exceeds that and the site is removed.
        c.construction_watch = ConstructionWatch{42, 100, 0.2f};
        const auto got = c.develop(colony_view(t, 0.0f, 0.0f));
        EXPECT_EQ(got && std::holds_alternative<cmd::RemoveBuilding>(*got), removes) << t;
        if (removes) {
            EXPECT_EQ(std::get<cmd::RemoveBuilding>(*got).idx, 42u);
            // A removal counts as one refusal for the colony, and the watch is cleared so that the
            // same site is not removed twice.
            EXPECT_EQ(c.colonies[0].refusals, 1u);
            EXPECT_FALSE(c.construction_watch.has_value());
        }
    }
}

TEST(AiDevelop, HopelessColonyIsDissolvedWhenAnotherExists) {
    AiCommander c = commander();
    AiColony other = colony(at(3000, 0));
    AiColony hopeless = colony(HOME);
    hopeless.refusals = 7;
    c.colonies = {other, hopeless};
    // The hopeless colony is the last in the list. Once it is erased, index 1 would point past the
    // end, so the index has to return to 0.
    c.colony_index = 1;
    c.next_counter_reset_tick = 1'000'000;
    c.next_colony_switch_tick = 1'000'000;
    c.next_carrier_tick = 1'000'000;
    AiWorldView v = colony_view(100, 0.0f, 0.0f);
    // Unit 5 is sent although it is already moving, because it is 10 m from the site. Unit 6 is
    // free but 400 m away and is left out of the order.
    v.units = {unit(5, 0, at(10, 0), UnitActivity::Moving), unit(6, 0, at(400, 0))};
    const auto got = c.develop(v);
    ASSERT_TRUE(got && std::holds_alternative<cmd::MatchOrder>(*got));
    EXPECT_EQ(std::get<cmd::MatchOrder>(*got).ids, (std::vector<uint32_t>{5}));
    EXPECT_LT(ground_distance_m(std::get<cmd::MatchOrder>(*got).target, at(3000, 0)), 1e-6);
    ASSERT_EQ(c.colonies.size(), 1u);
    EXPECT_EQ(c.colony_index, 0u);
}

TEST(AiDevelop, ExpeditionExpiryAndArrival) {
    struct Row {
        uint64_t tick;
        bool far_list;
        uint8_t faction;
        size_t colonies_after;
        size_t expeditions_after;
    };
    const DVec3 site = at(500, 0);  // 500 m from the colony: allowance 57000
    // The expedition began at tick 0, so it survives at 57000 and is dropped at 57001. At tick 200
    // an own unit 10 m from the site founds the colony, whether it is listed in units or in
    // own_far. The same id under the other faction does not count as an arrival.
    const Row rows[] = {{57000, false, 0, 1, 1}, {57001, false, 0, 1, 0}, {200, true, 0, 2, 0}, {200, true, 1, 1, 1},
                        {200, false, 0, 2, 0}};
    for (const Row& row : rows) {
        AiCommander c = with_colony(colony(HOME));
        c.expeditions = {AiExpedition{{9}, site, site, 0}};
        AiWorldView v = colony_view(row.tick, 0.0f, 0.0f);
        // The two expiry rows add no unit, so time alone can end the expedition there.
        if (row.tick == 200) (row.far_list ? v.own_far : v.units).push_back(unit(9, row.faction, at(510, 0)));
        c.develop(v);
        EXPECT_EQ(c.colonies.size(), row.colonies_after) << row.tick << row.far_list << int(row.faction);
        EXPECT_EQ(c.expeditions.size(), row.expeditions_after) << row.tick << row.far_list << int(row.faction);
    }
}

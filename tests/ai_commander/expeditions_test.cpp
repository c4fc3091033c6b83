/*
 * Tests how the commander spreads to new colonies. expand() picks a remembered deposit, draws a
 * landing point near it, chooses a unit and sends it on foot or to a hopper; when it finds no
 * deposit it retries or moves the camera on. The later tests go through develop() and tick(),
 * which can send several parties in one turn and limit how many are under way. Results are read
 * from the returned command and from the expedition list, flight, retry counter and queue on the
 * commander.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ai_commander/fixtures.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

AiWorldView high_view(uint64_t t) { return view_at(t, HOME, 500.0, 0, 14000.0); }

// The cell is the map key, so remembering the same cell again replaces the earlier entry.
void remember(AiCommander& c, std::pair<int32_t, int32_t> cell, const DVec3& p, float amount = 500.0f) {
    SeenDeposit d;
    d.deposit = deposit(cell, p, DepositKind::Regolith, amount);
    d.seen_tick = 1;
    c.seen_deposits[cell] = d;
}

// A camera look also comes back as a command, so testing for any value would mistake a search step
// for a departure.
bool sends(const std::optional<Command>& c) { return c && std::holds_alternative<cmd::MatchOrder>(*c); }

}  // namespace

TEST(AiExpand, DepositCloserThanSevenHundredMetresIsNeverTaken) {
    AiCommander c = commander();
    c.colonies = {colony(HOME)};
    // The huge amount shows that richness cannot make up for a deposit being closer than 700 m.
    // Two free units are at hand, so a lack of units is not the reason either.
    remember(c, {1, 0}, at(650, 0), 100000.0f);
    AiWorldView v = high_view(100);
    v.units = {unit(1, 0, at(10, 0)), unit(2, 0, at(20, 0))};
    EXPECT_FALSE(sends(c.expand(v, c.colonies[0])));
    EXPECT_TRUE(c.expeditions.empty());
    // The mission switches to Expansion even though nobody is sent.
    EXPECT_EQ(c.mission.kind, AiMission::Kind::Expansion);
}

TEST(AiExpand, SearchRadiusWidensOverColonies) {
    struct Row {
        double distance_m;
        int failures;
    };
    // Three colonies close together; the deposit lies east of all of them.
    for (const Row row : {Row{5000, 0}, Row{10000, 1}, Row{20000, 2}, Row{100000, 3}}) {
        AiCommander c = commander();
        c.colonies = {colony(HOME), colony(at(0, 800)), colony(at(0, -800))};
        remember(c, {1, 0}, at(row.distance_m, 0));
        AiWorldView v = high_view(100);
        // One unit stands at each colony, so whichever colony is current has someone to send.
        for (const AiColony& col : c.colonies) {
            v.units.push_back(unit(static_cast<uint32_t>(v.units.size()), 0, col.site));
        }
        for (int i = 0; i < row.failures; i++) {
            // The colony is looked up again through colony_index on each call, so the test follows
            // the commander if the index changes between attempts.
            EXPECT_FALSE(c.expand(v, c.colonies[c.colony_index]).has_value()) << row.distance_m;
            EXPECT_EQ(c.expansion_retries, static_cast<uint32_t>(i + 1));
        }
        EXPECT_TRUE(sends(c.expand(v, c.colonies[c.colony_index]))) << row.distance_m;
        // A successful departure clears the retries, so the next expansion starts with the narrow
        // radius again.
        EXPECT_EQ(c.expansion_retries, 0u);
        EXPECT_EQ(c.expeditions.size(), 1u);  // no hopper in view: on foot
    }
}

TEST(AiExpand, SpiralWithTwoColoniesStartsAtStepThirtyFour) {
    AiCommander c = commander();
    c.colonies = {colony(HOME), colony(at(0, 3000))};
    // Two colonies allow two retries, so this call goes straight to the camera search.
    c.expansion_retries = 2;  // no retry left
    const auto got = c.expand(high_view(100), c.colonies[0]);
    ASSERT_TRUE(got && std::holds_alternative<cmd::AiCameraLook>(*got));
    // The angle belongs to spiral step 34 although camera_search_step starts at 0. The offset is
    // added for the computation and not stored, so the counter reads 1 afterwards.
    const double theta = 34 * 2.399963229728653;
    EXPECT_LT(ground_distance_m(std::get<cmd::AiCameraLook>(*got).focus,
                                at(124800 * std::cos(theta), 124800 * std::sin(theta))),
              0.01);
    EXPECT_EQ(c.camera_search_step, 1u);
}

TEST(AiExpand, RememberedEnemyBuildingExcludesADeposit) {
    AiCommander c = commander();
    c.colonies = {colony(HOME)};
    remember(c, {1, 0}, at(1000, 0));
    SeenBuilding enemy;
    // The enemy reactor is 250 m north of the deposit, close enough to rule it out. Forgetting the
    // building makes the same deposit usable with nothing else in the view changed.
    enemy.building = building(8, BuildingKind::Reactor, 1, at(1000, 250));
    c.seen_buildings[8] = enemy;
    AiWorldView v = high_view(100);
    v.units = {unit(1, 0, at(10, 0))};
    EXPECT_FALSE(sends(c.expand(v, c.colonies[0])));
    c.seen_buildings.clear();
    EXPECT_TRUE(sends(c.expand(v, c.colonies[0])));
}

TEST(AiExpand, ShortTripsWalkLongOnesFlyWithEnoughFuel) {
    const auto hopper = [](float fuel, std::optional<uint64_t> pad, uint8_t faction = 0) {
        AiVisibleHopper h;
        h.faction = faction;
        h.normal = at(-30, 0);
        h.state = static_cast<uint8_t>(HopperState::Parked);
        h.fuel_kg = fuel;
        h.pad_idx = pad;
        return h;
    };
    struct Row {
        double distance_m;
        std::vector<AiVisibleHopper> hoppers;
        bool flies;
    };
    // Around 3 km the need is about 7600·√(3/10600) ≈ 128 kg.
    const Row rows[] = {{900, {hopper(7600, 4)}, false},
                        {3000, {hopper(7600, 4, 1), hopper(100, 4), hopper(7600, 4)}, true},
                        {3000, {hopper(7600, std::nullopt), hopper(7600, 4)}, false},
                        {3000, {hopper(100, 4)}, false}};
    for (const Row& row : rows) {
        AiCommander c = commander();
        c.colonies = {colony(HOME)};
        remember(c, {1, 0}, at(row.distance_m, 0));
        AiWorldView v = high_view(100);
        v.units = {unit(1, 0, at(10, 0))};
        v.hoppers = row.hoppers;
        const auto got = c.expand(v, c.colonies[0]);
        ASSERT_TRUE(sends(got));
        EXPECT_EQ(c.hopper_flight.has_value(), row.flies) << row.distance_m;
        // A flight is tracked in hopper_flight and adds no expedition; a walking party does the
        // opposite.
        EXPECT_EQ(c.expeditions.size(), row.flies ? 0u : 1u);
        EXPECT_EQ(c.mission, (AiMission{AiMission::Kind::Colony, 0}));
        if (row.flies) {
            const double d = ground_distance_m(HOME, c.hopper_flight->site);
            EXPECT_EQ(c.hopper_flight->pad_idx, 4u);
            // The unit is ordered to the hopper 30 m west, not to the landing site, which is kept
            // in the flight record.
            EXPECT_LT(ground_distance_m(std::get<cmd::MatchOrder>(*got).target, at(-30, 0)), 1e-6);
            // Confirms that the 100 kg hopper really was short for this trip. The landing point
            // may lie up to 62 m off the 3000 m mark, and even 2938 m needs about 126 kg.
            EXPECT_GT(7600.0 * std::sqrt(d / 1000.0 / 10600.0), 100.0);
        }
    }
}

namespace {

// One colony with three free units and three remembered deposits 1 km out in three directions:
// the expansion trigger can send three parties.
struct ThreeParties {
    AiCommander c = commander();
    AiWorldView v = high_view(100);
    ThreeParties() {
        c.colonies = {colony(HOME)};
        // Keeps the counter reset and the colony switch from falling due at tick 100.
        c.next_counter_reset_tick = 1'000'000;
        c.next_colony_switch_tick = 1'000'000;
        remember(c, {1, 0}, at(1000, 0));
        remember(c, {2, 0}, at(0, 1000));
        remember(c, {3, 0}, at(-1000, 0));
        v.resources = Resources{500.0f, 500.0f, 0.0f, 0.0f};
        v.units = {unit(1, 0, at(10, 0)), unit(2, 0, at(20, 0)), unit(3, 0, at(30, 0))};
    }
};

}  // namespace

TEST(AiDevelopExpansion, TriggerQueuesTheFirstTwoOrders) {
    ThreeParties t;
    AiCommander& c = t.c;
    const AiWorldView& v = t.v;
    const auto got = c.develop(v);
    ASSERT_TRUE(sends(got));
    // develop() can return one command, so the earlier orders wait in the queue and the last one
    // is the return value. Sending the return value before the queue would reverse the departures.
    ASSERT_EQ(c.queued_commands.size(), 2u);
    EXPECT_EQ(std::get<cmd::MatchOrder>(c.queued_commands[0]).ids, (std::vector<uint32_t>{1}));
    EXPECT_EQ(std::get<cmd::MatchOrder>(c.queued_commands[1]).ids, (std::vector<uint32_t>{2}));
    EXPECT_EQ(std::get<cmd::MatchOrder>(*got).ids, (std::vector<uint32_t>{3}));
    EXPECT_EQ(c.expeditions.size(), 3u);
}

TEST(AiDevelopExpansion, ThinkOutputHoldsTheThreeOrdersInTheirOrder) {
    ThreeParties t;
    AiCommander& c = t.c;
    const AiWorldView& v = t.v;
    const std::vector<Command> out = c.tick(v);
    std::vector<std::vector<uint32_t>> sent;
    // Other kinds of command are passed over, so the test fixes the relative order of the move
    // orders and nothing else.
    for (const Command& command : out) {
        if (const auto* o = std::get_if<cmd::MatchOrder>(&command)) sent.push_back(o->ids);
    }
    EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{{1}, {2}, {3}}));
    EXPECT_EQ(c.branch, "развитие");
    // tick() must empty the queue in the same turn, otherwise the first two orders would go out
    // again later.
    EXPECT_TRUE(c.queued_commands.empty());
}

TEST(AiDevelopExpansion, ExpeditionCapGrowsFromFiveColonies) {
    struct Row {
        size_t colonies;
        size_t expeditions;
        bool sends;
    };
    // Caps: max(24, 6 · colonies), so 24 up to four colonies and 30 with five.
    const Row rows[] = {{4, 23, true}, {4, 24, false}, {5, 24, true}, {5, 29, true}, {5, 30, false}};
    const DVec3 sites[] = {HOME, at(0, 3000), at(0, -3000), at(3000, 0), at(-3000, 0)};
    for (const Row& row : rows) {
        AiCommander c = commander();
        for (size_t i = 0; i < row.colonies; i++) c.colonies.push_back(colony(sites[i], 50));
        c.next_counter_reset_tick = 1'000'000;
        c.next_colony_switch_tick = 1'000'000;
        for (size_t i = 0; i < row.expeditions; i++) {
            // The parties are at least 50 km out and started at the current tick, so none can
            // arrive or expire during the call and alter the count.
            const DVec3 far = at(50000.0 + 1000.0 * static_cast<double>(i), 0);
            c.expeditions.push_back(AiExpedition{{static_cast<uint32_t>(500 + i)}, far, far, 100});
        }
        // One remembered deposit limits the turn to one new party, so the list grows by one or not
        // at all.
        remember(c, {1, 0}, at(1000, 1000));
        AiWorldView v = high_view(100);
        v.resources = Resources{500.0f, 500.0f, 0.0f, 0.0f};
        v.units = {unit(1, 0, at(10, 0)), unit(2, 0, at(20, 0))};
        const auto got = c.develop(v);
        EXPECT_EQ(sends(got), row.sends) << row.colonies << " " << row.expeditions;
        EXPECT_EQ(c.expeditions.size(), row.expeditions + (row.sends ? 1 : 0)) << row.colonies;
    }
}

TEST(AiExpand, FlightBeginsJustPastFifteenHundredMetresWithAboutNinetyKilograms) {
    const auto parked = [](float fuel) {
        AiVisibleHopper h;
        h.faction = 0;
        h.state = static_cast<uint8_t>(HopperState::Parked);
        h.fuel_kg = fuel;
        h.pad_idx = 3;
        return h;
    };
    // The landing point is drawn near the deposit; learn it from a copy with the same generator.
    AiCommander probe = commander();
    probe.colonies = {colony(HOME)};
    remember(probe, {1, 0}, at(1500, 0));
    // The copy must be taken before probe expands, because that call moves the generator and adds
    // an expedition. Each row then starts from the same generator state and draws the same landing
    // point, provided the draw depends on the generator and the deposit alone.
    AiCommander fresh = probe;
    AiWorldView walk = high_view(100);
    walk.units = {unit(1, 0, at(10, 0))};
    // The view holds no hopper, so the probe goes on foot and its landing point can be read from
    // the expedition.
    ASSERT_TRUE(sends(probe.expand(walk, probe.colonies[0])));
    const DVec3 landing = probe.expeditions.at(0).site;

    struct Row {
        double trip_m;
        float fuel_kg;
        bool flies;
    };
    // 7600 · √(1.5 / 10600) ≈ 90.41 kg just past 1500 m.
    const Row rows[] = {{1499.99, 7600.0f, false}, {1500.5, 90.5f, true}, {1500.5, 90.3f, false}};
    for (const Row& row : rows) {
        AiCommander c = fresh;
        // The colony stands the trip's length west of the landing point, with its unit.
        const DVec3 site = at(-row.trip_m, 0, landing);
        c.colonies = {colony(site)};
        AiWorldView v = view_at(100, site, 500.0, 0, 14000.0);
        v.units = {unit(1, 0, site)};
        AiVisibleHopper h = parked(row.fuel_kg);
        h.normal = at(30, 0, site);
        v.hoppers = {h};
        ASSERT_TRUE(sends(c.expand(v, c.colonies[0]))) << row.trip_m;
        EXPECT_EQ(c.hopper_flight.has_value(), row.flies) << row.trip_m << " " << row.fuel_kg;
        // Verifies the setup itself: the rows differ from the 1500 m limit by as little as 1 cm,
        // so the placed colony must be accurate to a millimetre.
        EXPECT_NEAR(ground_distance_m(site, landing), row.trip_m, 1e-3);
    }
}

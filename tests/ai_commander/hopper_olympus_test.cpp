/*
 * Follows a hopper flight and the Olympus mission through their stages by feeding the commander
 * one view after another. A flight goes from ToPad through Board, Launch and Unload, and each
 * flight_step may change the stage kept in hopper_flight and return one command. The Olympus
 * mission moves from Idle to InFlight when olympus_step gathers a crew, and to Done when that crew
 * is unloaded or a colony already stands near the target. Because state stays in the commander
 * between calls, the order of the views within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/env.h"
#include "ai_commander/fixtures.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

const DVec3 PAD = at(0, 0);
const DVec3 SITE = at(30000, 0);

AiCommander with_flight(FlightStage stage, bool olympus = false) {
    AiCommander c = commander();
    // The party is units 1, 2 and 4, the pad index is 17 and the stage began at tick 100; the
    // tests below count on these values.
    c.hopper_flight = AiHopperFlight{{1, 2, 4}, SITE, SITE, PAD, 17, 100, olympus, stage};
    return c;
}

// In these tests state 0 stands on the pad, 1 is flying and 2 has landed away from it.
AiVisibleHopper hopper(const DVec3& p, uint8_t state, uint32_t passengers = 0, float fuel = 7600.0f,
                       std::optional<uint64_t> pad = 17) {
    AiVisibleHopper h;
    h.faction = 0;
    h.normal = p;
    h.state = state;
    h.passengers = passengers;
    h.fuel_kg = fuel;
    h.pad_idx = pad;
    return h;
}

}  // namespace

TEST(AiFlight, BoardingTakesOnlyPassengersNearThePad) {
    AiCommander c = with_flight(FlightStage::ToPad);
    // Pad out of view: the camera goes there.
    auto r = c.flight_step(view_at(200, at(5000, 0)));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(std::get<cmd::AiCameraLook>(*r).altitude_m, 1300.0);

    AiWorldView v = view_at(300, PAD, 300.0);
    // Only unit 1 qualifies: unit 2 is 50 m off, unit 3 is not in the party, and unit 4 belongs to
    // the other side although its id is listed.
    v.units = {unit(1, 0, at(30, 0)), unit(2, 0, at(50, 0)), unit(3, 0, at(10, 0)), unit(4, 1, at(10, 0))};
    r = c.flight_step(v);
    ASSERT_TRUE(r.has_value());
    const auto& board = std::get<cmd::HopperBoard>(*r);
    EXPECT_EQ(board.ids, (std::vector<uint32_t>{1}));
    EXPECT_EQ(board.pad_idx, 17u);
    // The party shrinks to those who board, so later stages do not wait for units left behind. The
    // stage time restarts as well, which gives boarding its own timeout.
    EXPECT_EQ(c.hopper_flight->passengers, (std::vector<uint32_t>{1}));
    EXPECT_EQ(c.hopper_flight->stage, FlightStage::Board);
    EXPECT_EQ(c.hopper_flight->stage_since, 300u);
}

TEST(AiFlight, LaunchWhenBoardedUnloadOnlyLandedNearTheSite) {
    AiCommander c = with_flight(FlightStage::Board);
    AiWorldView v = view_at(200, PAD, 300.0);
    // An empty hopper on the pad holds the launch back; with three aboard it goes.
    v.hoppers = {hopper(PAD, 0, 0)};
    EXPECT_FALSE(c.flight_step(v).has_value());
    v.hoppers = {hopper(PAD, 0, 3)};
    auto r = c.flight_step(v);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(std::get<cmd::HopperLaunch>(*r).target, SITE);
    EXPECT_EQ(c.hopper_flight->stage, FlightStage::Launch);

    // Flying (AutoFlight) over the site: no unload; the camera watches the site.
    AiWorldView over = view_at(300, SITE, 300.0);
    // At 50 m it is well inside the unloading distance, so only the flying state prevents the
    // unload here.
    over.hoppers = {hopper(at(30050, 0), 1, 3)};
    EXPECT_FALSE(c.flight_step(over).has_value());
    // Landed 130 m away: still waiting.
    over.hoppers = {hopper(at(30130, 0), 2, 3)};
    EXPECT_FALSE(c.flight_step(over).has_value());
    EXPECT_EQ(c.hopper_flight->stage, FlightStage::Launch);
    // Landed 110 m away: unload.
    over.hoppers = {hopper(at(30110, 0), 2, 3)};
    r = c.flight_step(over);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(std::get<cmd::HopperUnload>(*r).faction, 0);
    EXPECT_EQ(c.hopper_flight->stage, FlightStage::Unload);

    // Unload: the party becomes an expedition and the camera follows it.
    r = c.flight_step(view_at(400, PAD, 300.0));
    EXPECT_FALSE(c.hopper_flight.has_value());
    ASSERT_EQ(c.expeditions.size(), 1u);
    // The party passes unchanged from the flight to the expedition, whose age counts from the
    // unloading tick, 400.
    EXPECT_EQ(c.expeditions[0].members, (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(c.expeditions[0].started_tick, 400u);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(std::holds_alternative<cmd::AiCameraLook>(*r));
}

TEST(AiFlight, StageTimeoutEndsTheFlightAndRestartsOlympus) {
    // One colony and no minimum headcount satisfy the gate, so nothing delays the mission once the
    // failed flight is cleared.
    env::Override at_var("VESK_OLYMPUS_AT", "+1");
    env::Override units("VESK_OLYMPUS_UNITS", "0");
    AiCommander c = with_flight(FlightStage::ToPad, true);
    c.olympus = OlympusState::InFlight;
    c.colonies = {colony(HOME)};
    c.next_think_tick = 7300;
    AiWorldView v = view_at(7300, PAD);  // stage entered at 100: 7200 ticks, not more
    auto out = c.tick(v);
    EXPECT_TRUE(out.empty());  // nobody at the pad yet
    EXPECT_TRUE(c.hopper_flight.has_value());
    testing::internal::CaptureStderr();
    // 7301 - 100 = 7201 ticks, one past the limit, so the flight is dropped.
    v.tick = 7301;
    v.camera.focus = at(9000, 0);
    out = c.tick(v);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OLYMPUS_MISSION сторона 0: рейс сорван на стадии ToPad (тик 7301) — попытка будет повторена\n"),
              std::string::npos);
    EXPECT_FALSE(c.hopper_flight.has_value());
    // The mission starts over in the same think: the camera heads for the mountain.
    EXPECT_EQ(c.branch, "олимп");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<cmd::AiCameraLook>(out[0]).altitude_m, 250000.0);
}

TEST(AiFlight, OlympusCrewUnloadedEndsTheMission) {
    AiCommander c = with_flight(FlightStage::Unload, true);
    c.olympus = OlympusState::InFlight;
    testing::internal::CaptureStderr();
    c.flight_step(view_at(900));
    const std::string err = testing::internal::GetCapturedStderr();
    // Comparing the whole text also proves that nothing else is written to stderr. The 3 is the
    // size of the party.
    EXPECT_EQ(err, "OLYMPUS_RESULT сторона 0: тик 900 — 3 тессарин высажены на склоне Олимпа, основание колонии начато\n");
    EXPECT_EQ(c.olympus, OlympusState::Done);
    EXPECT_EQ(c.expeditions.size(), 1u);
}

TEST(AiOlympus, VariablesSetTheColoniesNeeded) {
    const DVec3 o = olympus_target(0);
    EXPECT_NEAR(ground_distance_m(o, olympus_target(1)), 20000.0, 5.0);
    struct Case {
        std::optional<std::string> value;
        size_t colonies;
        bool passes;
    };
    // A leading plus is accepted, so "+3" needs three colonies. A negative number, plain text or
    // an unset variable falls back to ten: "-3" fails with 3 colonies and passes with 10, and
    // unset fails with 9.
    const Case cases[] = {{"+3", 3, true}, {"3", 2, false}, {"-3", 3, false}, {"-3", 10, true},
                          {std::nullopt, 9, false}, {"x", 10, true}};
    for (const Case& k : cases) {
        env::Override at_var("VESK_OLYMPUS_AT", k.value);
        env::Override units("VESK_OLYMPUS_UNITS", std::nullopt);
        AiCommander c = commander();
        // A colony within 40 km of the target ends the mission at once, once the gate is passed.
        c.colonies.assign(k.colonies, colony(normalize(o + DVec3(0.001, 0, 0))));
        AiWorldView v = view_at(100);
        v.tessarin_alive = 1000;
        c.olympus_step(v);
        EXPECT_EQ(c.olympus == OlympusState::Done, k.passes) << k.value.value_or("unset") << " " << k.colonies;
        // With the units variable unset the default is 1000 alive, so one fewer keeps the mission
        // idle. A fresh commander is needed because the first may already be Done.
        v.tessarin_alive = 999;
        AiCommander d = commander();
        d.colonies = c.colonies;
        d.olympus_step(v);
        EXPECT_EQ(d.olympus, OlympusState::Idle);
    }
}

TEST(AiOlympus, FuelAndCrewDecideTheLaunch) {
    env::Override at_var("VESK_OLYMPUS_AT", "1");
    env::Override units("VESK_OLYMPUS_UNITS", "+5");
    const DVec3 o = olympus_target(0);
    const DVec3 rocket = at(0, 3000, o);
    const DVec3 dep = at(1000, 3000, o);
    AiCommander c = commander();
    c.colonies = {colony(HOME)};
    c.seen_deposits[{4, 4}] = SeenDeposit{deposit({4, 4}, dep, DepositKind::Regolith, 500.0f), 50};
    c.seen_deposits[{5, 5}] = SeenDeposit{deposit({5, 5}, at(0, 20000, o), DepositKind::Regolith, 400.0f), 50};
    AiWorldView v = view_at(500, rocket, 1000.0);
    v.tessarin_alive = 5;
    // The fuel share is the square root of the distance in km over 10600, capped at a full load.
    // For 1 km that is about 0.0097, and 0.0097 times 7600 kg gives about 73.8 kg.
    const double need = std::min(std::sqrt(ground_distance_m(rocket, dep) / 1000.0 / 10600.0), 1.0) * 7600.0;
    EXPECT_NEAR(need, 73.8, 0.1);
    // Half a kilogram below the need is enough to hold the mission back.
    v.hoppers = {hopper(rocket, 0, 0, static_cast<float>(need) - 0.5f)};
    for (uint32_t i = 0; i < 12; i++) {
        // Free units and gatherers alternate to show that both may join the crew.
        const UnitActivity role = i % 2 == 0 ? UnitActivity::Free : UnitActivity::Gathering;
        v.units.push_back(unit(i, 0, at(50.0 * (12 - i), 3000, o), role));
    }
    // This builder is only 5 m from the rocket, nearer than anyone else, and must still be missing
    // from the crew.
    v.units.push_back(unit(40, 0, at(5, 3000, o), UnitActivity::Building));
    EXPECT_FALSE(c.olympus_step(v).has_value());  // waits for fuel
    EXPECT_EQ(c.olympus, OlympusState::Idle);

    v.hoppers[0].fuel_kg = 7600.0f;
    AiWorldView nine = v;
    nine.units.resize(9);  // ids 0..8, 600 m down to 200 m from the rocket
    EXPECT_EQ(c.olympus_crew(nine, rocket).size(), 9u);
    // olympus_crew returns all nine, but olympus_step refuses so small a crew and stays Idle, so a
    // later call can try again with more units.
    EXPECT_FALSE(c.olympus_step(nine).has_value());
    EXPECT_EQ(c.olympus, OlympusState::Idle);

    testing::internal::CaptureStderr();
    const auto r = c.olympus_step(v);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.has_value());
    const auto& order = std::get<cmd::MatchOrder>(*r);
    EXPECT_EQ(order.ids, (std::vector<uint32_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));  // the 10 nearest
    EXPECT_EQ(order.target, rocket);
    EXPECT_EQ(c.olympus, OlympusState::InFlight);
    ASSERT_TRUE(c.hopper_flight.has_value());
    EXPECT_TRUE(c.hopper_flight->olympus);
    // The flight heads for the first deposit, about 3.2 km from the target, and not for the one 20
    // km away.
    EXPECT_EQ(c.hopper_flight->deposit, dep);
    EXPECT_NE(err.find("OLYMPUS_MISSION сторона 0: тик 500 — экипаж 10 собирается к ракете, до Олимпа 1 км "
                       "(топливо 7600/74 кг)\n"),
              std::string::npos);
}

TEST(AiOlympus, TenNearestOfTwelveMakeTheCrew) {
    AiCommander c = commander();
    AiWorldView v = view_at(10);
    for (uint32_t i = 0; i < 12; i++) v.units.push_back(unit(i, 0, at(50.0 * (12 - i), 0)));
    // The result is sorted nearest first, from id 11 at 50 m to id 2 at 500 m; ids 1 and 0, at 550
    // m and 600 m, are cut off.
    EXPECT_EQ(c.olympus_crew(v, HOME), (std::vector<uint32_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST(AiArrivals, OldExpeditionsAreLookedAtEvery600Ticks) {
    AiCommander c = commander();
    c.expeditions = {AiExpedition{{1}, at(4000, 0), at(4000, 0), 100}, AiExpedition{{2}, at(6000, 0), at(6000, 0), 50}};
    // The older expedition is 1349 ticks old here and 1350 at the next call, which is when it
    // becomes due. The other is then only 1300 ticks old, so the camera goes to 6000 m.
    EXPECT_FALSE(c.arrivals_step(view_at(1399)).has_value());
    const auto r = c.arrivals_step(view_at(1400));
    ASSERT_TRUE(r.has_value());
    EXPECT_LT(ground_distance_m(std::get<cmd::AiCameraLook>(*r).focus, at(6000, 0)), 1e-6);
    // The next look is set 600 ticks after this one: 1400 + 600.
    EXPECT_EQ(c.arrival_check_tick, 2000u);
}

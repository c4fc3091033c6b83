/*
 * Sends hopper orders to a small simulated world and checks the hopper's fields, the unit arrays
 * and the log lines they leave behind. A typical test sets up a pad with a hopper, writes the
 * starting state straight into its fields, passes commands to w.run and reads the same fields
 * again. A unit is an index into the parallel arrays of w.sim.units, and that index is also what
 * passengers holds, so boarding shows on both sides: in the list and in the aboard flag. A
 * log::Capture is created before the command whose lines it has to hold. Silence matters as much
 * as text, because some orders are refused with a line and others are ignored without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/hoppers/hopper_flight.h"
#include "simulation/simulation.h"
#include "simulation/hopper_world.h"

using namespace vesk;
using vesk::testing::chord_m;
using vesk::testing::HopperWorld;

namespace {

// Counts a captured line once however often the tag occurs in it, and skips lines from the rest of
// the simulation. A result of zero is how the tests below show that an order was ignored silently.
size_t hopper_lines(const log::Capture& cap) {
    size_t n = 0;
    for (const std::string& l : cap.lines()) n += l.find("ХОППЕР") != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace

// Eight riders are aboard already, so two of the ten seats are free while five listed units
// qualify. The command names a and b near the end of its list, yet they get the seats because
// their indices are the lowest of the five.
TEST(HopperBoard, TakesTheLowestEligibleIndicesUpToTenAboard) {
    HopperWorld w;
    w.add_pad_with_hopper();
    // The units that may not board are spawned before a and b. Their lower indices would win the
    // seats if the check for side, distance or death were lost.
    const size_t enemy = w.spawn(w.at(5.0), 1);
    const size_t far = w.spawn(w.at(61.0));
    const size_t dead = w.spawn(w.at(6.0));
    w.sim.units.state[dead] = UNIT_DEAD;
    // At 59 m this unit is just inside the 60 m reach, while the one at 61 m is just outside.
    const size_t a = w.spawn(w.at(0.0, 59.0));
    const size_t b = w.spawn(w.at(7.0));
    const size_t rest1 = w.spawn(w.at(8.0));
    const size_t rest2 = w.spawn(w.at(9.0));
    const size_t rest3 = w.spawn(w.at(10.0));
    const size_t unlisted = w.spawn(w.at(11.0));
    // These values differ from the cleared ones, so the checks at the end show that boarding
    // resets the gathering, the selection and the move order.
    w.sim.units.gather_deposit[a] = 3;
    w.sim.units.selected[a] = 1;
    w.sim.units.has_move[b] = 1;
    // Selected but not named in the command: when ids are given, the selection must not add units
    // to them.
    w.sim.units.selected[unlisted] = 1;
    w.hopper().passengers = {900, 901, 902, 903, 904, 905, 906, 907};

    log::Capture cap;
    w.run(cmd::HopperBoard{0, 0,
                           {static_cast<uint32_t>(rest3), static_cast<uint32_t>(rest1), static_cast<uint32_t>(enemy),
                            static_cast<uint32_t>(far), static_cast<uint32_t>(dead), static_cast<uint32_t>(b),
                            static_cast<uint32_t>(a), static_cast<uint32_t>(rest2)}});

    ASSERT_EQ(w.hopper().passengers.size(), 10u);
    // New riders go behind the eight already in the list, in rising index order.
    EXPECT_EQ(w.hopper().passengers[8], a);
    EXPECT_EQ(w.hopper().passengers[9], b);
    EXPECT_TRUE(cap.contains("ХОППЕР 0: погружено 2 (на борту 10)"));
    for (size_t u : {a, b}) {
        EXPECT_EQ(w.sim.units.aboard[u], 1);
        EXPECT_EQ(w.sim.units.selected[u], 0);
        EXPECT_EQ(w.sim.units.has_move[u], 0);
    }
    EXPECT_EQ(w.sim.units.gather_deposit[a], -1);
    for (size_t u : {enemy, far, dead, rest1, rest2, rest3, unlisted}) EXPECT_EQ(w.sim.units.aboard[u], 0) << u;
}

// An empty id list makes the order fall back on the selection. The idle unit stands nearest to the
// hopper and still stays behind, because it is not selected.
TEST(HopperBoard, WithoutIdsTakesTheSelectedUnitsWithin60Metres) {
    HopperWorld w;
    w.add_pad_with_hopper();
    // The two selected units lie half a metre either side of the 60 m limit, one to the south and
    // one to the east, so the reach is tested in two directions.
    const size_t near = w.spawn(w.at(0.0, -59.5));
    const size_t far = w.spawn(w.at(60.5));
    const size_t idle = w.spawn(w.at(3.0));
    w.sim.units.selected[near] = 1;
    w.sim.units.selected[far] = 1;

    w.run(cmd::HopperBoard{0, 0, {}});

    EXPECT_EQ(w.hopper().passengers, std::vector<uint32_t>{static_cast<uint32_t>(near)});
    EXPECT_EQ(w.sim.units.selected[near], 0);
    // A unit that was too far away keeps its selection, so the player's next order still reaches
    // it.
    EXPECT_EQ(w.sim.units.selected[far], 1);
    EXPECT_EQ(w.sim.units.aboard[far], 0);
    EXPECT_EQ(w.sim.units.aboard[idle], 0);
}

// The unit is 3 m away and named in the command, so the hopper's state is the one thing that can
// stop it from boarding. The refusal is logged, not silent.
TEST(HopperBoard, OnlyOnAPad) {
    for (HopperState s : {HopperState::OffPad, HopperState::ManualFlight, HopperState::Crashed}) {
        HopperWorld w;
        w.add_pad_with_hopper();
        const size_t u = w.spawn(w.at(3.0));
        w.hopper().state = s;
        log::Capture cap;
        w.run(cmd::HopperBoard{0, 0, {static_cast<uint32_t>(u)}});
        EXPECT_TRUE(cap.contains("ХОППЕР 0: погрузка только на паде")) << debug_name(s);
        EXPECT_EQ(w.sim.units.aboard[u], 0);
        EXPECT_TRUE(w.hopper().passengers.empty());
    }
}

// The distance is in kilometres. The need follows 7600·sqrt(km / 10600): 2650 km is a quarter of
// the full range and takes half a tank, 3800 kg, and 5300 km takes 7600·0.7071 = 5374 kg. From
// 10600 km on it stays at 7600.
TEST(HopperLaunch, FuelNeedGrowsWithTheRootOfTheDistanceUpToAFullTank) {
    EXPECT_NEAR(simulation::launch_fuel_need(5300.0), 5374.0, 0.5);
    EXPECT_NEAR(simulation::launch_fuel_need(2650.0), 3800.0, 0.01);
    EXPECT_EQ(simulation::launch_fuel_need(10'600.0), 7600.0f);
    EXPECT_EQ(simulation::launch_fuel_need(15'000.0), 7600.0f);
    EXPECT_NEAR(simulation::launch_duration_s(5300.0), 389.0, 1e-9);
}

TEST(HopperLaunch, StartsTheAutomaticHopAndSpendsTheNeed) {
    HopperWorld w;
    w.add_pad_with_hopper();
    // far_east takes metres, so this is the 5300 km hop whose need and duration are checked in the
    // test above.
    const DVec3 target = w.far_east(5'300'000.0);
    const DVec3 start = w.hopper().normal;
    log::Capture cap;
    // The target is passed at three times its length. flight_target must still come out equal to
    // the plain target, which shows that the order normalises what it is given.
    w.run(cmd::HopperLaunch{0, target * 3.0});

    const Hopper& h = w.hopper();
    EXPECT_EQ(h.state, HopperState::AutoFlight);
    EXPECT_NEAR(h.fuel_kg, 7600.0 - 5374.0, 0.5);
    EXPECT_NEAR(h.flight_duration_s, 389.0, 1e-6);
    EXPECT_EQ(h.flight_elapsed_s, 0.0);
    EXPECT_EQ(h.flight_origin, start);
    EXPECT_NEAR(glm::length(h.flight_target - target), 0.0, 1e-12);
    EXPECT_TRUE(cap.contains("ХОППЕР 0: старт, дальность "));
    // About 7600 - 5374 = 2226 kg remain. Matching just the leading 22 keeps the check independent
    // of the last digits.
    EXPECT_TRUE(cap.contains(" с, топлива осталось 22"));
}

TEST(HopperLaunch, OneKilogramOfSlackAndNoMore) {
    // The distance whose need is 5375.2 kg.
    const double km = 10'600.0 * std::pow(5375.2 / 7600.0, 2.0);
    // Guards the inverted formula above, which gives about 5302 km. If the fuel rule changed, the
    // two cases below would no longer lie on either side of the slack.
    ASSERT_NEAR(simulation::launch_fuel_need(km), 5375.2, 0.01);
    struct Case {
        float fuel;
        bool launches;
    };
    // With a need of 5375.2 kg, 5374.5 is 0.7 kg short and still launches, while 5374.0 is 1.2 kg
    // short and is refused.
    for (const Case& k : {Case{5374.5f, true}, Case{5374.0f, false}}) {
        HopperWorld w;
        w.add_pad_with_hopper();
        w.hopper().fuel_kg = k.fuel;
        log::Capture cap;
        w.run(cmd::HopperLaunch{0, w.far_east(km * 1000.0)});
        EXPECT_EQ(w.hopper().state == HopperState::AutoFlight, k.launches) << k.fuel;
        if (k.launches) {
            // The slack never leaves the tank below empty.
            EXPECT_EQ(w.hopper().fuel_kg, 0.0f);
        } else {
            // A refused launch must not take any fuel.
            EXPECT_EQ(w.hopper().fuel_kg, k.fuel);
            EXPECT_TRUE(cap.contains("ХОППЕР 0: не хватает топлива (5374/5375."));
        }
    }
}

TEST(HopperLaunch, HopsUnderAKilometreAndShipsInFlightAreIgnoredSilently) {
    HopperWorld w;
    w.add_pad_with_hopper();
    log::Capture cap;
    // 990 m lies just below the one kilometre minimum.
    w.run(cmd::HopperLaunch{0, w.far_east(990.0)});
    EXPECT_EQ(w.hopper().state, HopperState::Parked);
    // The state is written by hand instead of launching. The flight time therefore stays at zero
    // and the tank full unless the second order wrongly starts a new hop.
    w.hopper().state = HopperState::AutoFlight;
    w.run(cmd::HopperLaunch{0, w.far_east(500'000.0)});
    EXPECT_EQ(w.hopper().flight_duration_s, 0.0);
    EXPECT_EQ(w.hopper().fuel_kg, HOPPER_FULL_TANK_KG);
    EXPECT_EQ(hopper_lines(cap), 0u);
}

TEST(HopperUnload, SetsRidersDownOnANineMetreRingFirstToTheEast) {
    HopperWorld w;
    w.add_pad_with_hopper();
    std::vector<uint32_t> riders;
    for (int i = 0; i < 9; i++) riders.push_back(static_cast<uint32_t>(w.spawn(w.at(2.0 + i))));
    // Any value other than 0 would do here; it makes the reset of home_colony visible after the
    // landing.
    for (uint32_t u : riders) w.sim.units.home_colony[u] = 4;
    // Boarding goes through the order, not through the list alone, so the aboard flags are set and
    // their clearing can be checked.
    w.run(cmd::HopperBoard{0, 0, riders});
    // An id the table does not hold still takes its place on the ring.
    w.hopper().passengers.insert(w.hopper().passengers.begin() + 3, 99'999);
    ASSERT_EQ(w.hopper().passengers.size(), 10u);
    // Copied first, because unloading empties the list and the position in it decides each rider's
    // place on the ring.
    const std::vector<uint32_t> order = w.hopper().passengers;

    log::Capture cap;
    w.run(cmd::HopperUnload{0});

    EXPECT_TRUE(w.hopper().passengers.empty());
    EXPECT_TRUE(cap.contains("ХОППЕР 0: высадка 10 тессарин"));
    const DVec3 p = w.hopper().normal;
    for (size_t k = 0; k < order.size(); k++) {
        // The id 99999 has no unit to look at, but its slot still counts. Places are 360 / 10 = 36
        // degrees apart, slot 3 at 108 degrees stays empty and the rider in slot 4 stands at 144.
        if (order[k] >= w.sim.units.size()) continue;
        const size_t u = order[k];
        const DVec3 q = w.sim.units.normal[u];
        EXPECT_NEAR(chord_m(p, q), 9.0, 1e-6) << k;
        const DVec3 dir = tangent_direction(p, q);
        // The angle runs from east towards north, so slot 0 is due east and the next slots follow
        // counter-clockwise.
        const double bearing = std::atan2(glm::dot(dir, w.tb.north), glm::dot(dir, w.tb.east));
        const double want = 2.0 * std::numbers::pi * static_cast<double>(k) / 10.0;
        // atan2 gives at most half a turn either way, while the wanted angle grows to 324 degrees.
        // For slot 9 it returns -36, and remainder folds the difference of a whole turn back to
        // zero.
        EXPECT_NEAR(std::remainder(bearing - want, 2.0 * std::numbers::pi), 0.0, 1e-6) << k;
        EXPECT_EQ(w.sim.units.aboard[u], 0);
        // The previous position, the move target and the unjam anchor must all match the new spot,
        // so that nothing still refers to the place where the rider boarded.
        EXPECT_EQ(w.sim.units.prev_normal[u], q);
        EXPECT_EQ(w.sim.units.move_target[u], q);
        EXPECT_EQ(w.sim.units.unjam_anchor[u], q);
        EXPECT_EQ(w.sim.units.contacts_built[u], 0);
        EXPECT_EQ(w.sim.units.home_colony[u], 0u);
    }
}

TEST(HopperCockpit, HandsTheShipToThePilot) {
    HopperWorld w;
    w.add_pad_with_hopper();
    Hopper& h = w.hopper();
    // Leftovers from an earlier flight. Entering the cockpit has to wipe them, or the pilot would
    // start with speed, thrust and a tilt.
    h.velocity = DVec3(1.0, 2.0, 3.0);
    h.throttle = 0.7f;
    h.roll = 0.3;
    log::Capture cap;
    w.run(cmd::HopperCockpit{0});
    EXPECT_EQ(h.state, HopperState::ManualFlight);
    // This is the upper pitch limit of HopperCtl, about 89 degrees, so the ship starts almost
    // upright with its nose along the surface normal.
    EXPECT_EQ(h.pitch, 1.553);
    EXPECT_EQ(h.throttle, 0.0f);
    EXPECT_EQ(h.velocity, DVec3(0.0));
    EXPECT_EQ(h.roll, 0.0);
    EXPECT_EQ(h.nose, h.normal);
    EXPECT_TRUE(cap.contains("ХОППЕР 0: пилот в кабине (ручной полёт)"));
}

TEST(HopperCockpit, RefusesAnEmptyTank) {
    HopperWorld w;
    w.add_pad_with_hopper();
    // One kilogram already counts as an empty tank, so the refusal does not wait for zero.
    w.hopper().fuel_kg = 1.0f;
    log::Capture cap;
    w.run(cmd::HopperCockpit{0});
    EXPECT_EQ(w.hopper().state, HopperState::Parked);
    EXPECT_TRUE(cap.contains("ХОППЕР 0: бак пуст — ручной полёт невозможен"));
}

TEST(HopperCtl, PitchAndRollAccumulateWithinLimitsThrottleAndThrustersAreSet) {
    HopperWorld w;
    w.add_pad_with_hopper();
    w.run(cmd::HopperCockpit{0});
    Hopper& h = w.hopper();
    // The cockpit order leaves the pitch at its upper limit. Lowering it gives the two steps below
    // room to add up: 0.5 + 1 + 1 = 2.5, cut to 1.553.
    h.pitch = 0.5;
    w.run(cmd::HopperCtl{0, 0.0f, 1.0f, 0.8f, 2.0f, -5.0f});
    // Roll adds up as well, 0.8 + 0.8 = 1.6 cut to 1.047. Throttle and thrusters take the latest
    // value, so the 2 and -5 sent before leave no trace.
    w.run(cmd::HopperCtl{0, 0.0f, 1.0f, 0.8f, 0.3f, 0.5f});
    EXPECT_EQ(h.pitch, 1.553);
    EXPECT_EQ(h.roll, 1.047);
    EXPECT_EQ(h.throttle, 0.3f);
    EXPECT_EQ(h.rcs, 0.5f);
    // Overshoots the lower limits: pitch and roll stop at the mirrored values, throttle at 0 and
    // the thrusters at -1.
    w.run(cmd::HopperCtl{0, 0.0f, -4.0f, -4.0f, -1.0f, -5.0f});
    EXPECT_EQ(h.pitch, -1.553);
    EXPECT_EQ(h.roll, -1.047);
    EXPECT_EQ(h.throttle, 0.0f);
    EXPECT_EQ(h.rcs, -1.0f);

    const DVec3 before = h.heading;
    // A quarter turn about the surface normal must give the cross product of normal and old
    // heading, which fixes the sign: positive turns go counter-clockwise seen from above.
    w.run(cmd::HopperCtl{0, static_cast<float>(std::numbers::pi / 2.0), 0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(glm::length(h.heading - glm::cross(h.normal, before)), 0.0, 1e-6);

    // The autolander has the controls.
    w.run(cmd::HopperAutoLand{0});
    w.run(cmd::HopperCtl{0, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(h.throttle, 0.0f);
    EXPECT_EQ(h.pitch, -1.553);
}

// Leaving the cockpit switches the autolander on by itself. A second exit logs again, but the
// landing command that follows finds it engaged and stays quiet.
TEST(HopperCockpitExit, LogsEachTimeThenTheAutolandCommandHasNothingToDo) {
    HopperWorld w;
    w.add_pad_with_hopper();
    w.run(cmd::HopperCockpit{0});
    log::Capture cap;
    w.run(cmd::HopperCockpitExit{0});
    w.run(cmd::HopperCockpitExit{0});
    w.run(cmd::HopperAutoLand{0});
    EXPECT_EQ(w.hopper().autoland, 1);
    size_t exits = 0;
    for (const std::string& l : cap.lines()) exits += l.find("ХОППЕР 0: пилот вышел — автопосадка") != std::string::npos;
    EXPECT_EQ(exits, 2u);
    // The capitals belong to the landing command's own line. The exit line has the same word in
    // lower case, so it cannot match here.
    EXPECT_FALSE(cap.contains("АВТОПОСАДКА"));
}

TEST(HopperAutoLand, EngagesOnceFromTheCockpitOnly) {
    HopperWorld w;
    w.add_pad_with_hopper();
    log::Capture cap;
    // On a parked ship neither the landing order nor the exit order has any effect. The same
    // landing order works once a pilot is in the cockpit.
    w.run(cmd::HopperAutoLand{0});
    w.run(cmd::HopperCockpitExit{0});
    EXPECT_EQ(w.hopper().autoland, 0);
    EXPECT_EQ(hopper_lines(cap), 0u);
    w.run(cmd::HopperCockpit{0});
    w.run(cmd::HopperAutoLand{0});
    EXPECT_EQ(w.hopper().autoland, 1);
    EXPECT_TRUE(cap.contains("ХОППЕР 0: АВТОПОСАДКА запущена (из кабины)"));
}

TEST(HopperOrders, AFactionByteOtherThanTheHoppersAddressesNone) {
    HopperWorld w;
    w.add(BuildingKind::LandingPad, w.c, 1);
    ASSERT_EQ(w.hopper().faction, 1);
    // This unit belongs to the side that gives the orders and is close enough to board, so nothing
    // but the hopper's own side stands in the way.
    const size_t u = w.spawn(w.at(3.0), 2);
    log::Capture cap;
    w.run(cmd::HopperBoard{2, 0, {static_cast<uint32_t>(u)}});
    w.run(cmd::HopperLaunch{2, w.far_east(500'000.0)});
    w.run(cmd::HopperCockpit{2});
    EXPECT_EQ(w.hopper().state, HopperState::Parked);
    EXPECT_TRUE(w.hopper().passengers.empty());
    EXPECT_EQ(hopper_lines(cap), 0u);
}

// A wreck never flies again, and a ship off a pad must be towed before any take-off.
TEST(HopperOrders, AWreckIgnoresLaunchAndCockpit) {
    HopperWorld w;
    w.add_pad_with_hopper();
    w.hopper().state = HopperState::Crashed;
    log::Capture cap;
    w.run(cmd::HopperLaunch{0, w.far_east(500'000.0)});
    w.run(cmd::HopperCockpit{0});
    EXPECT_EQ(w.hopper().state, HopperState::Crashed);
    EXPECT_EQ(w.hopper().fuel_kg, HOPPER_FULL_TANK_KG);
    // Unlike a ship standing off its pad, a wreck gives no refusal line.
    EXPECT_EQ(hopper_lines(cap), 0u);
}

TEST(HopperOrders, OffAPadNeitherLaunchNorCockpitAndTheTowCrewStays) {
    HopperWorld w;
    w.add_pad_with_hopper();
    const size_t crew = w.spawn(w.at(5.0));
    // The unit is assigned to hopper 0. A refused take-off must leave that in place, or the tow
    // would be lost.
    w.sim.units.tow_hopper[crew] = 0;
    w.hopper().state = HopperState::OffPad;
    for (const Command& c : {Command(cmd::HopperCockpit{0}), Command(cmd::HopperLaunch{0, w.far_east(500'000.0)})}) {
        // A new capture for each command, so the refusal of the first cannot satisfy the check on
        // the second.
        log::Capture cap;
        w.run(c);
        EXPECT_TRUE(cap.contains("ХОППЕР 0: дикая посадка — взлёт только с пада (буксировка)"));
        EXPECT_EQ(w.hopper().state, HopperState::OffPad);
        // An accepted cockpit order would have set the pitch to 1.553.
        EXPECT_EQ(w.hopper().pitch, 0.0);
        EXPECT_EQ(w.sim.units.tow_hopper[crew], 0);
    }
}

TEST(HopperOrders, APilotedShipInTheAirIgnoresLaunchAndUnloadOnTheGroundObeysBoth) {
    struct Case {
        double alt_m;
        bool obeys;
    };
    // Altitude alone separates the cases; state, rider and fuel are the same in both.
    for (const Case& k : {Case{500.0, false}, Case{0.0, true}}) {
        HopperWorld w;
        w.add_pad_with_hopper();
        const size_t rider = w.spawn(w.at(3.0));
        w.run(cmd::HopperBoard{0, 0, {static_cast<uint32_t>(rider)}});
        w.run(cmd::HopperCockpit{0});
        w.hopper().alt_m = k.alt_m;

        // Unloading comes before the launch, because on the ground the launch succeeds and ends
        // the manual flight that this check depends on.
        w.run(cmd::HopperUnload{0});
        EXPECT_EQ(w.sim.units.aboard[rider] == 0, k.obeys) << k.alt_m;
        EXPECT_EQ(w.hopper().passengers.empty(), k.obeys);

        w.run(cmd::HopperLaunch{0, w.far_east(500'000.0)});
        EXPECT_EQ(w.hopper().state, k.obeys ? HopperState::AutoFlight : HopperState::ManualFlight);
        EXPECT_EQ(w.hopper().fuel_kg < HOPPER_FULL_TANK_KG, k.obeys);
    }
}

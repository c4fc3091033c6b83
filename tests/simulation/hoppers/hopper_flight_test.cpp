/*
 * Checks the automatic hop between two points on the sphere and the towing of a hopper that stands
 * off its pad. The hop tests fill in the flight fields with start_hop, then call run_hopper_flight
 * with chosen time steps and compare position, height, nose and landing state. The towing tests
 * start from TowWorld: run_hopper_towing picks a crew and writes its stations into move_target,
 * crew_to_stations puts the crew there, and a further call lets five of them push the ship.
 * Recruiting has to run before the crew is placed, and placing is repeated after the ship moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "core/log.h"
#include "simulation/hoppers/hopper_flight.h"
#include "simulation/simulation.h"
#include "simulation/hopper_world.h"

using namespace vesk;
using vesk::testing::chord_m;
using vesk::testing::HopperWorld;

namespace {

// The side-0 hopper, parked at the site, sent on an automatic hop to `target`.
void start_hop(HopperWorld& w, const DVec3& target, double duration_s) {
    Hopper& h = w.hopper();
    h.flight_origin = h.normal;
    h.flight_target = target;
    h.flight_elapsed_s = 0.0;
    h.flight_duration_s = duration_s;
    h.state = HopperState::AutoFlight;
}

// A world with the side-0 pad at the site and the hopper standing off it at `where`.
struct TowWorld : HopperWorld {
    // Initialised before the constructor body runs, so hopper() exists when the body moves it off
    // the pad. Holds the pad's index in sim.buildings.
    size_t pad = add_pad_with_hopper();
    explicit TowWorld(const DVec3& where) {
        hopper().normal = where;
        hopper().state = HopperState::OffPad;
    }
    std::vector<size_t> crew() const {
        std::vector<size_t> out;
        for (size_t u = 0; u < sim.units.size(); u++) {
            // tow_hopper holds a hopper's index, or -1 for none, so 0 means the side-0 hopper. The
            // result is in unit order, not by distance.
            if (sim.units.tow_hopper[u] == 0) out.push_back(u);
        }
        return out;
    }
    // The crew walks onto its stations.
    void crew_to_stations() {
        // Only the towing step runs in these tests, so nobody walks and the positions are set to
        // the ordered targets.
        for (size_t u : crew()) sim.units.normal[u] = sim.units.move_target[u];
    }
};

bool finite(const DVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

TEST(HopperFlight, MidFlightAltitudeIsAQuarterOfTheHopAtMost400Km) {
    struct Case {
        double hop_m, peak_m;
    };
    // A quarter of 1600 km is exactly the 400 km cap; a quarter of 3000 km would be 750 km and is
    // cut.
    for (const Case& k : {Case{1'000'000.0, 250'000.0}, Case{1'600'000.0, 400'000.0}, Case{3'000'000.0, 400'000.0}}) {
        HopperWorld w;
        w.add_pad_with_hopper();
        const DVec3 target = w.far_east(k.hop_m);
        start_hop(w, target, 100.0);
        simulation::run_hopper_flight(w.sim, 50.0f);
        const Hopper& h = w.hopper();
        EXPECT_NEAR(h.alt_m, k.peak_m, 1e-3) << k.hop_m;
        // Halfway along the great circle, heading on toward the target, nose level at the top.
        EXPECT_NEAR(ground_distance_m(h.normal, w.c), k.hop_m / 2.0, 1e-3);
        EXPECT_NEAR(glm::length(h.heading - tangent_direction(h.normal, target)), 0.0, 1e-9);
        EXPECT_NEAR(glm::dot(h.nose, h.normal), 0.0, 1e-9);
        EXPECT_EQ(h.state, HopperState::AutoFlight);
    }
}

TEST(HopperFlight, ClimbsEarlyWithTheNoseRaised) {
    HopperWorld w;
    w.add_pad_with_hopper();
    start_hop(w, w.far_east(1'000'000.0), 100.0);
    // e is eased time, 3s² - 2s³: for s = 0.25 that is 0.1875 - 0.03125 = 0.15625, which gives a
    // height of about 117.8 km.
    simulation::run_hopper_flight(w.sim, 25.0f);
    const Hopper& h = w.hopper();
    // s = 0.25: e = 0.15625, altitude 250 km · sin(πe).
    EXPECT_NEAR(h.alt_m, 250'000.0 * std::sin(std::numbers::pi * 0.15625), 1e-3);
    EXPECT_GT(glm::dot(h.nose, h.normal), 0.5);
}

TEST(HopperFlight, ArrivalParksOnAnOwnPadWithin30MetresElseInTheWild) {
    struct Case {
        double pad_east_m;
        uint8_t pad_faction;
        HopperState state;
        const char* line;
    };
    // 25 m lies inside the 30 m reach and 31 m outside it; in the third case the pad is right
    // under the ship but belongs to side 1.
    for (const Case& k : {Case{25.0, 0, HopperState::Parked, "ХОППЕР 0: посадка (ПАД), пассажиров 3"},
                          Case{31.0, 0, HopperState::OffPad,
                               "ХОППЕР 0: посадка (ДИКОЕ МЕСТО - нужен пад для взлёта), пассажиров 3"},
                          Case{0.0, 1, HopperState::OffPad, "ДИКОЕ МЕСТО"}}) {
        HopperWorld w;
        w.add_pad_with_hopper();
        const DVec3 target = w.far_east(200'000.0);
        const TangentBasis tb = tangent_basis(target);
        const size_t pad =
            w.add(BuildingKind::LandingPad, offset_on_sphere(target, tb.east, tb.north, k.pad_east_m / R, 0.0),
                  k.pad_faction);
        // An unpowered pad still counts as a place to park.
        w.sim.buildings[pad].powered = 0;
        w.hopper().passengers = {1, 2, 3};
        start_hop(w, target, 30.0);
        log::Capture cap;
        for (int i = 0; i < 3; i++) simulation::run_hopper_flight(w.sim, 10.0f);
        const Hopper& h = w.hopper();
        EXPECT_EQ(h.state, k.state) << k.pad_east_m;
        EXPECT_TRUE(cap.contains(k.line)) << k.pad_east_m;
        // The ship comes down on the target itself, even 25 m from the pad's centre, and is not
        // drawn onto the pad.
        EXPECT_NEAR(glm::length(h.normal - target), 0.0, 1e-12);
        EXPECT_EQ(h.alt_m, 0.0);
        EXPECT_EQ(h.nose, h.normal);
        EXPECT_EQ(h.flight_elapsed_s, 0.0);
        EXPECT_EQ(h.flight_duration_s, 0.0);
        EXPECT_EQ(h.passengers.size(), 3u);
    }
}

TEST(HopperFlight, AHopToItsOwnStartStaysPutAndLandsWhenTimeIsUp) {
    HopperWorld w;
    w.add_pad_with_hopper();
    const DVec3 start = w.hopper().normal;
    // A hop of zero length has no direction to travel in, so the position must hold without
    // dividing by that length.
    start_hop(w, start, 1.0);
    simulation::run_hopper_flight(w.sim, 0.5f);
    EXPECT_NEAR(glm::length(w.hopper().normal - start), 0.0, 1e-15);
    EXPECT_EQ(w.hopper().state, HopperState::AutoFlight);
    simulation::run_hopper_flight(w.sim, 0.5f);
    EXPECT_EQ(w.hopper().state, HopperState::Parked);
}

// Start and target exactly opposite, or so nearly that their plane is lost in rounding: every
// tick of the flight is a finite point next to the last, the way is as long as the hop, and the
// hopper comes down on its target.
TEST(HopperFlight, AHopToTheAntipodeFliesEveryTickAndLandsOnTheTarget) {
    const DVec3 site = HopperWorld().c;
    struct Case {
        const char* name;
        DVec3 origin;
        double short_of_antipode;  // rad
    };
    for (const Case& k : {Case{"site", site, 0.0}, Case{"site, 1e-7 rad short", site, 1e-7},
                          Case{"north pole", DVec3(0.0, 1.0, 0.0), 0.0},
                          Case{"equator", DVec3(1.0, 0.0, 0.0), 0.0}}) {
        SCOPED_TRACE(k.name);
        HopperWorld w;
        w.add_pad_with_hopper();
        w.hopper().normal = k.origin;
        // Plain negation gives the exact opposite point; the near miss leans 1e-7 rad toward east,
        // which only barely fixes a plane.
        const DVec3 target = k.short_of_antipode == 0.0
                                 ? -k.origin
                                 : normalize(-k.origin * std::cos(k.short_of_antipode) +
                                             tangent_basis(k.origin).east * std::sin(k.short_of_antipode));
        const double hop_m = (std::numbers::pi - k.short_of_antipode) * R;
        start_hop(w, target, simulation::launch_duration_s(hop_m / 1000.0));

        const float dt = 1.0f / 30.0f;
        DVec3 last = k.origin;
        double flown_m = 0.0;
        double top_m = 0.0;
        size_t ticks = 0;
        size_t bad_ticks = 0;
        size_t jumps = 0;  // a tick moving a kilometre or more: at most some 700 m at full speed
        // The tick limit turns a hop that never ends into a failed check instead of a hang.
        while (w.hopper().state == HopperState::AutoFlight && ticks < 100'000) {
            simulation::run_hopper_flight(w.sim, dt);
            ticks++;
            const Hopper& h = w.hopper();
            // A NaN compares false with any limit and would spoil every later sum, so such ticks
            // are counted here and skipped, and last stays at the latest finite point.
            if (!finite(h.normal) || !finite(h.heading) || !finite(h.nose) || !std::isfinite(h.alt_m)) {
                bad_ticks++;
                continue;
            }
            const double step_m = ground_distance_m(last, h.normal);
            if (step_m >= 1'000.0) jumps++;
            flown_m += step_m;
            top_m = std::max(top_m, h.alt_m);
            last = h.normal;
        }
        EXPECT_EQ(bad_ticks, 0u);
        EXPECT_EQ(jumps, 0u);
        EXPECT_NE(w.hopper().state, HopperState::AutoFlight);
        EXPECT_NEAR(glm::length(w.hopper().normal - target), 0.0, 1e-12);
        EXPECT_EQ(w.hopper().alt_m, 0.0);
        // The whole hop long: a half circle, within metres, and capped at 400 km up.
        EXPECT_NEAR(flown_m, hop_m, 10.0);
        EXPECT_NEAR(top_m, 400'000.0, 1.0);
    }
}

TEST(HopperTowing, WithoutAPadWithin800MetresNobodyIsRecruitedAndAnOldCrewIsFreed) {
    // w does not exist yet, so a temporary world supplies the point 801 m from the site, one metre
    // beyond the pad's reach.
    TowWorld w(HopperWorld().at(801.0));
    // Both units stand within about 11 m of the ship, so it is the pad's distance that keeps them
    // out.
    const size_t old_hand = w.spawn(w.at(790.0));
    w.sim.units.tow_hopper[old_hand] = 0;
    w.sim.units.has_move[old_hand] = 1;
    w.sim.units.ustatus[old_hand] = 25;
    const size_t idle = w.spawn(w.at(795.0));
    simulation::run_hopper_towing(w.sim, 1.0f);
    EXPECT_EQ(w.sim.units.tow_hopper[old_hand], -1);
    EXPECT_EQ(w.sim.units.has_move[old_hand], 0);
    EXPECT_EQ(w.sim.units.ustatus[old_hand], 0);
    EXPECT_EQ(w.sim.units.tow_hopper[idle], -1);
    EXPECT_EQ(w.hopper().state, HopperState::OffPad);
}

TEST(HopperTowing, RecruitsTheNearestIdleUnitsOfItsSideOnly) {
    TowWorld w(HopperWorld().at(100.0));
    const DVec3 p = w.hopper().normal;
    const TangentBasis tb = tangent_basis(p);
    auto near_hopper = [&](double east_m, double north_m) {
        return offset_on_sphere(p, tb.east, tb.north, east_m / R, north_m / R);
    };
    std::vector<size_t> unfit;
    // One unit of the other side, then eight of this side, each spoiled by one condition below.
    // They stand 1 to 9 m away, nearer than the fit ones, so a skipped condition would put one in
    // the crew.
    unfit.push_back(w.spawn(near_hopper(1.0, 0.0), 1));
    for (int i = 0; i < 8; i++) unfit.push_back(w.spawn(near_hopper(2.0 + i, 0.0)));
    UnitColumns& c = w.sim.units;
    c.aboard[unfit[1]] = 1;
    c.group[unfit[2]] = 4;
    c.gather_deposit[unfit[3]] = 0;
    c.build_site[unfit[4]] = 0;
    c.attack_unit[unfit[5]] = 1;
    c.selected[unfit[6]] = 1;
    c.service[unfit[7]] = 1;
    c.state[unfit[8]] = UNIT_DEAD;
    const size_t beyond = w.spawn(near_hopper(0.0, 901.0));
    // Distances run 40, 20, 30, 60, 70 and 50 m: spawn order differs from order by distance, and
    // the crew of five should end at 60 m.
    const size_t third = w.spawn(near_hopper(0.0, -40.0));
    const size_t first = w.spawn(near_hopper(0.0, 20.0));
    const size_t second = w.spawn(near_hopper(-30.0, 0.0));
    const size_t fifth = w.spawn(near_hopper(0.0, -60.0));
    const size_t sixth = w.spawn(near_hopper(-70.0, 0.0));
    const size_t fourth = w.spawn(near_hopper(50.0, 0.0));

    simulation::run_hopper_towing(w.sim, 1.0f);

    EXPECT_EQ(w.crew(), (std::vector<size_t>{third, first, second, fifth, fourth}));
    EXPECT_EQ(c.tow_hopper[sixth], -1);
    EXPECT_EQ(c.tow_hopper[beyond], -1);
    for (size_t u : unfit) EXPECT_EQ(c.tow_hopper[u], -1) << u;
    for (size_t u : w.crew()) EXPECT_EQ(c.has_move[u], 1);
}

TEST(HopperTowing, FourTakeTheirStationsBehindTheShipAndWaitForAFifth) {
    TowWorld w(HopperWorld().at(60.0));
    for (int i = 0; i < 4; i++) w.spawn(w.at(70.0 + i, 5.0));
    const DVec3 p = w.hopper().normal;
    for (int step = 0; step < 3; step++) {
        simulation::run_hopper_towing(w.sim, 1.0f);
        w.crew_to_stations();
    }
    EXPECT_EQ(w.hopper().normal, p);
    EXPECT_EQ(w.hopper().state, HopperState::OffPad);

    const std::vector<size_t> crew = w.crew();
    ASSERT_EQ(crew.size(), 4u);
    // From the ship, the direction pointing straight away from the pad; the stations are measured
    // as angles from it.
    const DVec3 away = -tangent_direction(p, w.sim.buildings[w.pad].normal);
    std::vector<double> offsets;
    for (size_t u : crew) {
        const DVec3 station = w.sim.units.move_target[u];
        EXPECT_NEAR(chord_m(station, p), 7.0, 1e-6);
        const DVec3 dir = tangent_direction(p, station);
        // Positive for a station counter-clockwise of away, seen from above, as acos alone gives
        // no sign. The clamp below keeps a cosine rounded past 1 from giving NaN.
        const double side = glm::dot(glm::cross(away, dir), p);
        offsets.push_back(std::copysign(std::acos(std::clamp(glm::dot(away, dir), -1.0, 1.0)), side));
    }
    std::sort(offsets.begin(), offsets.end());
    // Stations fan out 0.55 rad apart around the middle: (i - 1.5) · 0.55 for four gives ±0.275
    // and ±0.825.
    const std::vector<double> want{-0.825, -0.275, 0.275, 0.825};
    for (size_t i = 0; i < 4; i++) EXPECT_NEAR(offsets[i], want[i], 1e-6) << i;
}

TEST(HopperTowing, FiveInPlacePushAtOneMetrePerSecondOntoThePadExactly) {
    TowWorld w(HopperWorld().at(20.0, 20.0));
    for (int i = 0; i < 5; i++) w.spawn(w.at(40.0, 20.0 + i));
    // The first call recruits and hands out stations; the crew is then put on them so that the
    // next call can push.
    simulation::run_hopper_towing(w.sim, 1.0f);
    w.crew_to_stations();
    const DVec3 pad = w.sim.buildings[w.pad].normal;

    const double before = ground_distance_m(w.hopper().normal, pad);
    simulation::run_hopper_towing(w.sim, 1.0f);
    EXPECT_NEAR(before - ground_distance_m(w.hopper().normal, pad), 1.0, 1e-6);
    EXPECT_NEAR(glm::length(w.hopper().heading - tangent_direction(w.hopper().normal, pad)), 0.0, 1e-9);

    log::Capture cap;
    // The way is sqrt(20² + 20²), about 28.3 m, with one metre already done, so 40 steps of 1 m
    // are enough.
    for (int step = 0; step < 40 && w.hopper().state == HopperState::OffPad; step++) {
        // Stations follow the ship, so the crew is set on the new ones before each push.
        w.crew_to_stations();
        simulation::run_hopper_towing(w.sim, 1.0f);
    }
    EXPECT_EQ(w.hopper().state, HopperState::Parked);
    EXPECT_EQ(w.hopper().normal, pad);
    EXPECT_TRUE(cap.contains("ХОППЕР 0: отбуксирован на пад — снова лётный"));
    EXPECT_TRUE(w.crew().empty());
    for (size_t u = 1; u < w.sim.units.size(); u++) EXPECT_EQ(w.sim.units.has_move[u], 0);
}

TEST(HopperTowing, OneMemberTenMetresFromItsStationHoldsTheShip) {
    TowWorld w(HopperWorld().at(50.0));
    for (int i = 0; i < 5; i++) w.spawn(w.at(60.0, i));
    simulation::run_hopper_towing(w.sim, 1.0f);
    w.crew_to_stations();
    const size_t laggard = w.crew().back();
    const DVec3 station = w.sim.units.move_target[laggard];
    const TangentBasis tb = tangent_basis(station);
    // 10.001 m is just past the distance at which a member still counts as in place.
    w.sim.units.normal[laggard] = offset_on_sphere(station, tb.east, tb.north, 0.0, 10.001 / R);
    const DVec3 p = w.hopper().normal;
    simulation::run_hopper_towing(w.sim, 1.0f);
    EXPECT_EQ(w.hopper().normal, p);
    // A dead member no longer counts, and a new one is found.
    w.crew_to_stations();
    w.sim.units.state[laggard] = UNIT_DEAD;
    const size_t fresh = w.spawn(w.at(55.0, 3.0));
    simulation::run_hopper_towing(w.sim, 1.0f);
    EXPECT_EQ(w.sim.units.tow_hopper[fresh], 0);
    // The dead unit keeps its tow_hopper value, so crew() would still list it; it is only left out
    // of the count.
    EXPECT_EQ(w.sim.units.tow_hopper[laggard], 0);
}

TEST(HopperTowing, DebugLineEveryThreeHundredTicks) {
    env::Override on("VESK_TOWDBG", "");
    TowWorld w(HopperWorld().at(30.0));
    w.spawn(w.at(37.0));
    // 600 is a multiple of 300 and prints; 601 does not.
    w.sim.tick = 600;
    ::testing::internal::CaptureStderr();
    simulation::run_hopper_towing(w.sim, 1.0f);
    w.sim.tick = 601;
    simulation::run_hopper_towing(w.sim, 1.0f);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Matching the whole text shows that the second call printed nothing. The unit is 7 m from the
    // ship and, as a crew of one, already on its station straight behind it.
    EXPECT_EQ(err, "TOWDBG tick=600 ready=1 crew=1 d_pad=30.0 d_units=[\"7.0/0.0\"]\n");
}

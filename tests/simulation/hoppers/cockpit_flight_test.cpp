/*
 * Checks how a hopper behaves while a pilot or the autolander flies it, and how its touchdown is
 * judged. Each test builds a Cockpit, which sets up the pad, the hopper and the pilot, then writes
 * height, velocity, fuel or controls straight into the hopper and steps it, in most cases with
 * fly(). fly() calls run_cockpit_flight alone, so the rest of the simulation stands still; the
 * autoland descent uses sim.step, and two tests call touch_down directly. Landing reports are read
 * through log::Capture, which has to exist before the step that lands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/hoppers/cockpit_flight.h"
#include "simulation/simulation.h"
#include "simulation/hopper_world.h"

using namespace vesk;
using vesk::testing::HopperWorld;

namespace {

constexpr float COCKPIT_FLIGHT_DT = 1.0f / 30.0f;
constexpr double DEG = std::numbers::pi / 180.0;

// The side-0 hopper on its pad with the pilot in the cockpit.
struct Cockpit : HopperWorld {
    // The pad comes first because the command names hopper 0, which add_pad_with_hopper creates.
    Cockpit() {
        add_pad_with_hopper();
        run(cmd::HopperCockpit{0});
    }
    Hopper& h() { return hopper(); }
    DVec3 east() { return tangent_basis(h().normal).east; }
    double v_s() { return glm::dot(h().velocity, h().normal); }
    void fly(int steps, float dt = COCKPIT_FLIGHT_DT) {
        for (int i = 0; i < steps; i++) simulation::run_cockpit_flight(sim, dt);
    }
};

}  // namespace

TEST(CockpitFlight, AShipWithoutEnoughLiftRestsAndBurnsOnlyWhatItCommands) {
    struct Case {
        float throttle;
        double burnt_kg;  // over one second
    };
    // Nearly vertical, 0.4 of full thrust lifts 2.9 m/s², less than gravity.
    for (const Case& k : {Case{0.0f, 0.0}, Case{0.4f, 0.4 * 74'000.0 / 3'629.7}}) {
        Cockpit w;
        const DVec3 at = w.h().normal;
        w.run(cmd::HopperCtl{0, 0.0f, 0.0f, 0.0f, k.throttle, 0.0f});
        w.fly(30);
        // Exact equality: a resting ship may not creep, even by rounding.
        EXPECT_EQ(w.h().normal, at) << k.throttle;
        EXPECT_EQ(w.h().alt_m, 0.0);
        EXPECT_EQ(w.h().velocity, DVec3(0.0));
        // 74'000 / 3'629.7 is about 20.39 kg/s at full throttle, so 0.4 held for 30 steps of 1/30
        // s burns about 8.16 kg.
        EXPECT_NEAR(w.h().fuel_kg, 7600.0 - k.burnt_kg, 0.01);
        EXPECT_EQ(w.h().state, HopperState::ManualFlight);
    }
}

TEST(CockpitFlight, FullThrottleLiftsOffAndTheLegsComeInHighUp) {
    Cockpit w;
    w.run(cmd::HopperCtl{0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
    w.fly(30);
    EXPECT_GT(w.h().alt_m, 1.0);
    EXPECT_GT(w.v_s(), 3.0);
    EXPECT_EQ(w.h().legs, 1.0f);
    // Lifted by hand to a height where the legs fold; 15 steps at 0.7 per second take off 0.35,
    // leaving 0.65.
    w.h().alt_m = 200.0;
    w.fly(15);
    EXPECT_NEAR(w.h().legs, 1.0f - 15.0f * 0.7f * COCKPIT_FLIGHT_DT, 1e-5);
}

TEST(CockpitFlight, WithAnEmptyTankTheShipFallsWhoeverFlies) {
    for (uint8_t autoland : {0, 1}) {
        Cockpit w;
        w.run(cmd::HopperCtl{0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f});
        w.h().autoland = autoland;
        w.h().fuel_kg = 0.0f;
        w.h().alt_m = 100.0;
        w.fly(1);
        // One step of free fall gives -3.71 / 30, about -0.124 m/s; the 1e-9 margin leaves no room
        // for thrust although the throttle is full.
        EXPECT_NEAR(w.v_s(), -3.71 * COCKPIT_FLIGHT_DT, 1e-9) << int(autoland);
        EXPECT_EQ(w.h().fuel_kg, 0.0f);
        // From 100 m the fall takes about 7.3 s and ends near 27 m/s, so these 10 s include the
        // impact.
        w.fly(300);
        EXPECT_EQ(w.h().state, HopperState::Crashed);
    }
}

TEST(CockpitFlight, HandsOffTheThrustersTheHoverAssistHoldsTheHeight) {
    struct Case {
        double v_s, v_s_after;
    };
    // Gravity cancelled and 0.7/s of the sink rate damped away.
    for (const Case& k : {Case{0.0, 0.0}, Case{-1.0, -1.0 + 0.7 * COCKPIT_FLIGHT_DT}}) {
        Cockpit w;
        w.h().alt_m = 100.0;
        w.h().velocity = k.v_s * w.h().normal;
        w.fly(1);
        // A sink rate of -1 m/s becomes about -0.977 after one step. Fuel drops even at rest,
        // because holding the height takes thrust.
        EXPECT_NEAR(w.v_s(), k.v_s_after, 1e-4) << k.v_s;
        EXPECT_LT(w.h().fuel_kg, 7600.0f);
    }
}

TEST(CockpitFlight, PilotSpeedIsCutTo2000MetresPerSecondTheAutolandersIsNot) {
    for (uint8_t autoland : {0, 1}) {
        Cockpit w;
        w.h().alt_m = 10'000.0;
        w.h().autoland = autoland;
        w.h().velocity = 2'500.0 * w.east();
        w.fly(1);
        const double speed = glm::length(w.h().velocity);
        if (autoland == 0) {
            EXPECT_NEAR(speed, 2'000.0, 1e-6);
        } else {
            // The autolander may already be braking, so this asks only that the speed was not cut
            // to 2000.
            EXPECT_GT(speed, 2'400.0);
        }
    }
}

TEST(CockpitFlight, TheAutolanderSinksAt24Then8Then2MetresPerSecondAndParks) {
    Cockpit w;
    w.h().alt_m = 1'000.0;
    w.h().pitch = 0.3;
    w.run(cmd::HopperCockpitExit{0});
    log::Capture cap;
    size_t fast = 0, medium = 0, slow = 0;
    for (int i = 0; i < 6'000 && w.h().state == HopperState::ManualFlight; i++) {
        // Height is taken before the step, and the bands below leave gaps where the ship changes
        // from one sink rate to the next.
        const double alt = w.h().alt_m;
        w.sim.step(COCKPIT_FLIGHT_DT);
        // The landing step zeroes the velocity, so its sink rate is not checked.
        if (w.h().state != HopperState::ManualFlight) break;
        if (alt > 200.0 && alt < 900.0) {
            EXPECT_NEAR(w.v_s(), -24.0, 1e-6) << alt;
            fast++;
        } else if (alt > 25.0 && alt < 80.0) {
            EXPECT_NEAR(w.v_s(), -8.0, 1e-6) << alt;
            medium++;
        } else if (alt > 0.5 && alt < 20.0) {
            EXPECT_NEAR(w.v_s(), -2.0, 1e-6) << alt;
            slow++;
        }
    }
    // Without the counts, a descent that skipped a band would pass unchecked.
    EXPECT_GT(fast, 0u);
    EXPECT_GT(medium, 0u);
    EXPECT_GT(slow, 0u);
    EXPECT_EQ(w.h().state, HopperState::Parked);
    EXPECT_EQ(w.h().pitch, 1.553);
    EXPECT_EQ(w.h().autoland, 0);
    EXPECT_TRUE(cap.contains("ХОППЕР 0: УСПЕШНАЯ посадка (пад), наклон "));
    EXPECT_TRUE(cap.contains("°, касание 2.0 м/с"));
}

TEST(CockpitFlight, TouchdownIsJudgedOnDescentSpeedAndTilt) {
    struct Case {
        double descent, speed, tilt_deg;
        bool safe;
        const char* line;
    };
    // The first row stays just inside the three limits at once; each later row breaks one of them:
    // descent, total speed, tilt.
    const Case cases[] = {
        {11.99, 20.3, 19.9, true, "ХОППЕР 0: УСПЕШНАЯ посадка (грунт), наклон 19."},
        {12.01, 12.01, 0.0, false, "касание 12.0 м/с (верт 12.0) — взрыв"},
        {5.0, 20.5, 0.0, false, "касание 20.5 м/с (верт 5.0) — взрыв"},
        {5.0, 10.0, 20.1, false, "ХОППЕР 0: КРУШЕНИЕ — наклон 20."},
    };
    for (const Case& k : cases) {
        Cockpit w;
        Hopper& h = w.h();
        // 100 m from the site is off the pad, hence the ground wording in the report.
        h.normal = w.at(100.0);
        const DVec3 up = h.normal;
        const DVec3 east = w.east();
        // Sideways speed fills up the total: for descent 11.99 and speed 20.3 it is sqrt(412.09 -
        // 143.76), about 16.4 m/s.
        h.velocity = -k.descent * up + std::sqrt(k.speed * k.speed - k.descent * k.descent) * east;
        h.nose = std::cos(k.tilt_deg * DEG) * up + std::sin(k.tilt_deg * DEG) * east;
        h.throttle = 0.5f;
        h.autoland = 1;
        log::Capture cap;
        simulation::touch_down(w.sim, h);
        EXPECT_EQ(h.state, k.safe ? HopperState::Parked : HopperState::Crashed) << k.descent << " " << k.speed;
        EXPECT_TRUE(cap.contains(k.line)) << k.line;
        EXPECT_EQ(h.velocity, DVec3(0.0));
        EXPECT_EQ(h.throttle, 0.0f);
        EXPECT_EQ(h.autoland, 0);
        EXPECT_EQ(h.legs, 1.0f);
        if (k.safe) {
            EXPECT_EQ(h.nose, up);
            EXPECT_EQ(h.pitch, 1.553);
            // A good landing reports the descent speed, 11.99 rounded to 12.0, not the total of
            // 20.3.
            EXPECT_TRUE(cap.contains("касание 12.0 м/с"));
        } else {
            EXPECT_EQ(h.wreck_time_s, 1e-6);
        }
    }
}

TEST(CockpitFlight, ASoftTouchdownOnAPadSaysSo) {
    Cockpit w;
    w.h().velocity = -3.0 * w.h().normal;
    log::Capture cap;
    simulation::touch_down(w.sim, w.h());
    EXPECT_TRUE(cap.contains("ХОППЕР 0: УСПЕШНАЯ посадка (пад), наклон 0°, касание 3.0 м/с"));
}

TEST(CockpitFlight, AWrecksNoseSettlesTenDegreesAboveTheHorizonAlongItsHeading) {
    Cockpit w;
    Hopper& h = w.h();
    h.state = HopperState::Crashed;
    h.wreck_time_s = 1e-6;
    h.nose = h.normal;
    h.heading = w.east();
    w.fly(1);
    EXPECT_GT(glm::dot(h.nose, h.normal), 0.999);
    w.fly(600);
    const double elevation = std::asin(glm::dot(h.nose, h.normal)) / DEG;
    EXPECT_NEAR(elevation, 10.0, 0.05);
    // The cosine of 10° is about 0.985, so this confirms that the nose leans along the heading and
    // not to another side.
    EXPECT_GT(glm::dot(h.nose, w.east()), 0.98);
    EXPECT_EQ(h.alt_m, 0.0);
    EXPECT_EQ(h.state, HopperState::Crashed);
    EXPECT_NEAR(h.wreck_time_s, 601.0 * COCKPIT_FLIGHT_DT, 1e-5);
}

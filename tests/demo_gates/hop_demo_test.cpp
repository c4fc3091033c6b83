/*
 * Tests the hop demo, which sends a hopper to a far pad and back and then proves that it refuels
 * at home. Each call of hop_demo_step reads a view of the world, moves the demo's stage on and
 * pushes commands to a FakePort. The tests play the world: they set time, tick, water and the
 * hopper's state by hand between frames, since a launch command moves nothing here. Stages run
 * from 0 to 7, with launches on the way to 2 and 4, the return at 6 and the result at 7. The
 * status line and the follow camera run beside the stages on the snapshot's ticks.
 */
#include "demo_gates/hop_demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/env.h"
#include "demo_gates/gate_records.h"
#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

constexpr double FAR_M = 200000.0;

// A point `m` metres along the ground from the north pole, towards +x.
Vec3 hop_demo_along(double m) {
    // An arc divided by the radius is the angle at the planet's centre, and the sine and cosine
    // keep the point a unit vector.
    const double a = m / PLANET_RADIUS_M;
    return {std::sin(a), 0.0, std::cos(a)};
}

// One armed demo with its port and its view, its hopper parked at home with 7600 kg of fuel. Each
// test case builds its own, because the stage and the printed lines carry over from frame to
// frame. The hopper() helper needs a hopper in the view, so a test that removes it must not call
// it afterwards.
struct Demo {
    FakePort port;
    HopDemo d;
    HopDemoView view;

    Demo() {
        d.delay_s = 5.0f;
        d.home = hop_demo_along(0.0);
        d.far = hop_demo_along(FAR_M);
        view.tick = 1;
        view.water = 500.0f;
        view.home_pad = 6;
        view.hopper = DemoHopper{hop_demo_along(0.0), 0.0, hop_demo_along(0.0), 7600.0f, 0.0f, 0};
    }
    DemoHopper& hopper() { return *view.hopper; }
    void frame() { hop_demo_step(d, port, view); }
    // Leaves out the status and camera lines, which depend on ticks, so that the stage lines can
    // be compared as a whole.
    std::vector<std::string> numbered_lines() const {
        std::vector<std::string> out;
        for (const auto& l : port.err)
            if (!l.starts_with("HOPDEMO: ") && !l.starts_with("HOPDEMO_CAMERA")) out.push_back(l);
        return out;
    }
    // Launched, flown out, parked on the far pad, flown back and parked at home.
    void out_and_back(float fuel_home, float water_home) {
        // The order of these frames matters, as each one moves the demo on by one stage. 2.5 s is
        // past the two-second start and 5.5 s past the 5 s delay. After each launch one frame must
        // show state 1 before the hopper is shown parked, 10 m from the far pad and then 5 m from
        // the home pad.
        view.elapsed_s = 2.5f;
        frame();
        view.elapsed_s = 5.5f;
        frame();
        hopper().state = 1;
        frame();
        hopper() = DemoHopper{hop_demo_along(FAR_M - 10.0), 0.0, hop_demo_along(FAR_M), 3100.0f, 0.0f, 0};
        frame();
        hopper().state = 1;
        frame();
        hopper() = DemoHopper{hop_demo_along(5.0), 0.0, hop_demo_along(0.0), fuel_home, 0.0f, 0};
        view.water = water_home;
        frame();
        // A failed assertion leaves this helper but not the test that called it, which goes on
        // with its own checks.
        ASSERT_EQ(d.stage, 6u);
    }
};

TEST(HopDemo, FliesOutAndBackAndProvesTheRefuelling) {
    Demo demo;
    demo.view.elapsed_s = 1.9f;
    demo.frame();
    EXPECT_TRUE(demo.port.pushed.empty()) << "two seconds after the start";
    demo.out_and_back(600.0f, 2480.0f);
    EXPECT_EQ(demo.numbered_lines(), (std::vector<std::string>{
                                         "HOPDEMO 1: вода и камера исходного пада — через BUS",
                                         "HOPDEMO 2: старт к дальнему паду через BUS",
                                         "HOPDEMO 3: дальний пад, возврат через BUS",
                                         "HOPDEMO 4: возврат, бак=600.0 вода=2480.0",
                                     }));
    // The grant is water alone, and it is given once for the whole trip.
    const auto grants = demo.port.pushed_of<cmd::GrantResources>();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].water, 2000.0f);
    EXPECT_EQ(grants[0].metal, 0.0f);
    const auto launches = demo.port.pushed_of<cmd::HopperLaunch>();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].target, DVec3(hop_demo_along(FAR_M)[0], hop_demo_along(FAR_M)[1], hop_demo_along(FAR_M)[2]));
    EXPECT_EQ(launches[1].target, DVec3(0.0, 0.0, 1.0));
    const auto selects = demo.port.pushed_of<cmd::SelectBuilding>();
    ASSERT_EQ(selects.size(), 2u) << "the home pad at the start and on the return";
    EXPECT_EQ(selects[0].idx, std::optional<uint64_t>(6));

    demo.hopper().refuel_kg_s = 12.5f;
    // Fuel is measured against the 600 kg at the return: 799 is 199 more and keeps stage 6, while
    // 800 is 200 more and gives the result. Rate and water already meet their conditions here, so
    // fuel alone decides.
    demo.hopper().fuel_kg = 799.0f;
    demo.view.water = 2400.0f;
    demo.frame();
    EXPECT_EQ(demo.d.stage, 6u) << "199 kg more is not enough";
    demo.hopper().fuel_kg = 800.0f;
    demo.frame();
    EXPECT_EQ(demo.d.stage, 7u);
    EXPECT_EQ(demo.numbered_lines().back(),
              "HOPDEMO_RESULT ok BUS_ONLY=1 OUT_AND_BACK=1 REFUEL=1 fuel_before=600.0 fuel_after=800.0 "
              "water_before=2480.0 water_after=2400.0 rate=12.5");
    EXPECT_FALSE(demo.port.ended) << "the demo never ends the run";
    // The demo's commands carry the system origin, unlike the gate stand's, which use replay.
    for (const BusRecord& r : demo.port.pushed) EXPECT_EQ(r.origin, CommandOrigin::system());
}

TEST(HopDemo, ResultNeedsRateFuelAndWaterAllThree) {
    struct Case {
        const char* what;
        float rate;
        float fuel;
        float water;
        bool result;
    };
    // Each failing row spoils one condition and keeps the other two. The starting values are 600
    // kg and 2480 of water, so 799.9 kg is 0.1 short of the needed gain, and water that stays at
    // 2480 shows that nothing was used.
    const Case cases[] = {
        {"all three", 3.0f, 900.0f, 2000.0f, true},
        {"rate exactly 0", 0.0f, 900.0f, 2000.0f, false},
        {"water unchanged", 3.0f, 900.0f, 2480.0f, false},
        {"fuel short", 3.0f, 799.9f, 2000.0f, false},
    };
    for (const Case& c : cases) {
        Demo demo;
        demo.out_and_back(600.0f, 2480.0f);
        demo.hopper().refuel_kg_s = c.rate;
        demo.hopper().fuel_kg = c.fuel;
        demo.view.water = c.water;
        demo.frame();
        EXPECT_EQ(demo.d.stage == 7, c.result) << c.what;
    }
}

TEST(HopDemo, ArrivalNeedsParkingWithinThirtyMetres) {
    struct Case {
        const char* what;
        double from_pad_m;
        uint8_t state;
        bool advances;
    };
    const Case cases[] = {
        {"parked 29 m off", 29.0, 0, true},
        {"parked 30.001 m off", 30.001, 0, false},
        {"still flying 10 m off", 10.0, 1, false},
    };
    for (const Case& c : cases) {
        Demo demo;
        // 6 s satisfies both waits at once, yet two frames are needed, because a frame does not
        // pass through two stages.
        demo.view.elapsed_s = 6.0f;
        demo.frame();
        demo.frame();
        demo.hopper().state = 1;
        demo.frame();
        ASSERT_EQ(demo.d.stage, 3u);
        // The hopper stands short of the pad by the row's distance. The third row is well within
        // 30 m but still in state 1, so nearness without parking does not count as arrival.
        demo.hopper() = DemoHopper{hop_demo_along(FAR_M - c.from_pad_m), 0.0, hop_demo_along(FAR_M), 3000.0f, 0.0f, c.state};
        demo.frame();
        EXPECT_EQ(demo.d.stage == 4, c.advances) << c.what;
    }
}

TEST(HopDemo, WithoutAPlayerHopperNothingRunsNotEvenTheStatusLine) {
    Demo demo;
    demo.view.hopper.reset();
    demo.view.elapsed_s = 10.0f;
    // Tick 60 would be due for a status line, so the empty output shows that the missing hopper
    // stops that line too.
    demo.view.tick = 60;
    demo.frame();
    EXPECT_TRUE(demo.port.pushed.empty());
    EXPECT_TRUE(demo.port.err.empty());
    EXPECT_EQ(demo.d.stage, 0u);

    // Here the hopper is present and the delay is missing, which has to silence the demo just as
    // well.
    Demo unarmed;
    unarmed.d.delay_s.reset();
    unarmed.view.tick = 60;
    unarmed.view.elapsed_s = 10.0f;
    unarmed.frame();
    EXPECT_TRUE(unarmed.port.err.empty());
}

TEST(HopDemo, OnlyWorldStartArmsTheDemo) {
    // Reading the environment is not enough to arm the demo: the delay and the home point stay
    // empty even with the variable set.
    env::Override fly("VESK_HOPDEMO", std::string("fly"));
    const GateRecords records = GateRecords::from_env();
    EXPECT_FALSE(records.hop_demo.delay_s) << "the pads come with the demo's world";
    EXPECT_FALSE(records.hop_demo.home);
}

// The status line every 60 ticks of the snapshot and the follow camera every 30: each once, in
// the first frame at or past its multiple, whether two frames show one tick or slow frames
// step over a multiple.
TEST(HopDemo, StatusLineAndFollowCameraOnceInTheFirstFrameAtOrPastTheirTicks) {
    struct Case {
        const char* what;
        std::vector<uint64_t> frames;
        size_t status_lines;
        size_t follows;
    };
    // In the second row ticks 7, 61 and 250 give status lines, for multiples 0, 60 and 240; 250
    // steps over 120 and 180 as well but prints once. The camera follows at 7, 59, 61, 97 and 250.
    // In the third row tick 118 counts at once, as the first frame seen, for the multiples 60 and
    // 90.
    const Case cases[] = {
        {"two frames a tick", {0, 0, 1, 1, 30, 30, 60, 60}, 2, 3},
        {"slow frames", {7, 59, 61, 89, 97, 119, 250}, 3, 5},
        {"each tick", {118, 119, 120, 121, 148, 149, 150, 151}, 2, 3},
    };
    for (const Case& c : cases) {
        Demo demo;
        demo.d.follow = true;
        // Starting at stage 2 with the hopper in state 1, the first frame moves to stage 3 before
        // it prints, so even the first status line says stage=3.
        demo.d.stage = 2;
        demo.hopper() = DemoHopper{hop_demo_along(50000.0), 5000.0, hop_demo_along(FAR_M), 5000.0f, 0.0f, 1};
        for (uint64_t tick : c.frames) {
            demo.view.tick = tick;
            demo.frame();
        }
        const auto count = [&](std::string_view head) {
            return static_cast<size_t>(std::count_if(demo.port.err.begin(), demo.port.err.end(),
                                                     [&](const std::string& l) { return l.starts_with(head); }));
        };
        // In flight the demo waits in stage 3 for the far pad.
        EXPECT_EQ(count("HOPDEMO: stage=3 state=1 alt=5000 fuel=5000.0 water=500.0 refuel=0.0"), c.status_lines) << c.what;
        // The same number as for the full text above means that no status line came with other
        // values. The colon keeps camera lines out of this count.
        EXPECT_EQ(count("HOPDEMO: "), c.status_lines) << c.what;
        EXPECT_EQ(count("HOPDEMO_CAMERA "), c.follows) << c.what;
        EXPECT_EQ(demo.port.pushed_of<cmd::CameraSetAltitude>().size(), c.follows) << c.what;
    }
}

TEST(HopDemo, MissingHomePadStillAdvancesWithoutSelection) {
    Demo demo;
    demo.view.home_pad.reset();
    demo.view.elapsed_s = 2.5f;
    demo.frame();
    // The stage moves on without a pad to select, so a missing pad does not hold up the flight.
    EXPECT_EQ(demo.d.stage, 1u);
    EXPECT_TRUE(demo.port.pushed_of<cmd::SelectBuilding>().empty());
}

TEST(HopDemo, FollowCameraAltitudeIsTheArcClamped) {
    struct Case {
        double theta;
        double altitude_m;
    };
    // The middle row follows the formula, 1.1 times the arc. The others hit the limits: a tiny
    // angle is raised to 2000 m and a large one cut to 20000 m.
    const Case cases[] = {
        {0.0001, 2000.0},
        {0.004, 1.1 * 0.004 * PLANET_RADIUS_M},
        {0.01, 20000.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(follow_altitude_m(c.theta), c.altitude_m) << c.theta;

    const auto mid = great_circle_midpoint(hop_demo_along(0.0), hop_demo_along(FAR_M));
    ASSERT_TRUE(mid);
    EXPECT_NEAR(ground_distance_m(*mid, hop_demo_along(FAR_M / 2.0)), 0.0, 1e-3);
    // Two equal points give no midpoint, so callers have to handle an empty answer.
    EXPECT_FALSE(great_circle_midpoint(hop_demo_along(0.0), hop_demo_along(0.0)));
}

TEST(HopDemo, FollowsOnlyAutomaticFlightAboveTwoKilometres) {
    struct Case {
        const char* what;
        uint8_t state;
        double alt_m;
        uint64_t tick;
        bool follows;
    };
    // Tick 90 is due for the camera in each row, so the state and the height decide. The height
    // must be above 2000 m, not equal to it.
    const Case cases[] = {
        {"high flight", 1, 5000.0, 90, true},
        {"at 2000 m", 1, 2000.0, 90, false},
        {"parked", 0, 5000.0, 90, false},
    };
    for (const Case& c : cases) {
        Demo demo;
        demo.d.follow = true;
        demo.d.stage = 2;
        demo.hopper() = DemoHopper{hop_demo_along(50000.0), c.alt_m, hop_demo_along(FAR_M), 5000.0f, 0.0f, c.state};
        demo.view.tick = c.tick;
        demo.port.camera.altitude_m = 16500.0;
        demo.frame();
        const auto alts = demo.port.pushed_of<cmd::CameraSetAltitude>();
        SCOPED_TRACE(c.what);
        if (!c.follows) {
            EXPECT_TRUE(alts.empty());
            continue;
        }
        ASSERT_EQ(alts.size(), 1u);
        // From 50 km to the pad at 200 km the arc is 150 km; 1.1 times that is 165000 m, so the
        // upper limit of 20000 m applies. The focus is the middle of the remaining way, at 125 km.
        EXPECT_DOUBLE_EQ(alts[0].meters, std::min(1.1 * 150000.0, 20000.0));
        const auto focus = demo.port.pushed_of<cmd::CameraFocus>();
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_NEAR(ground_distance_m(Vec3{focus[0].normal.x, focus[0].normal.y, focus[0].normal.z}, hop_demo_along(125000.0)), 0.0,
                    1e-3);
        // The same frame also prints a status line, and the camera line has to come after it.
        EXPECT_TRUE(demo.port.err.back().starts_with("HOPDEMO_CAMERA ")) << demo.port.err.back();
    }
}

}  // namespace
}  // namespace vesk::demo_gates

/*
 * Drives the cockpit gate through scripted frames and checks the commands, pictures, log lines and
 * final result line of its three variants: the plain flight, the rock-ground turn and the F4
 * flight with on-screen controls. A test edits the colony JSON, the tick and the camera altitude,
 * then calls frame(), which hands them to the gate through the fake port; what the gate did is
 * read back from pushed, shots, err, ended and the step number. Edits therefore have to come
 * before the frame meant to see them. The helpers build on one another: the grounded picture comes
 * first, then the plain climb or the F4 slider, then the automatic horizon. Limits are mostly
 * tested by a pair of values on either side.
 */
#include "demo_gates/hop_fp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "colony_state.h"
#include "core/env.h"
#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::colony_state;
using testing::FakePort;
using testing::fresh_folder;
using testing::hopper_of;
using testing::normal_at;
using V = HopFpVariant;

constexpr uint8_t MANUAL = 3;

// Plain leaves the switch and takes the return below it, so "1" is both its text and the fallback
// for a value that matches no case.
std::string_view env_value(V v) {
    switch (v) {
        case V::RockGround: return "rocks";
        case V::F4: return "f4";
        case V::Plain: break;
    }
    return "1";
}

// One cockpit gate on a scripted port; the failure writer reads the variant and folder from
// the environment, so both are set for the test's lifetime.
struct Cockpit {
    FakePort port;
    HopFpGate g;
    Json state = colony_state(3);
    env::Override variant_env;
    env::Override folder_env;
    float gain = 0.0f;

    // The variant is stored twice, as environment text and in g.variant, and the two must agree:
    // otherwise a run in one variant could report its failure under the prefix and file name of
    // another.
    Cockpit(V v, const std::string& name)
        : variant_env("VESK_HOPFP", std::string(env_value(v))),
          folder_env("VESK_HOPFPDIR", fresh_folder(name).string()) {
        g.enabled = true;
        g.variant = v;
        g.dir = fresh_folder(name).string();
        // A full tank is 7600 kg here, so 912 kg is 12 %, under the 15 % the F4 variant demands at
        // its start. The other variants keep the fixture's full tank.
        if (v == V::F4) hopper_of(state)["fuel_kg"] = 912.0;
    }

    Json& hopper() { return hopper_of(state); }
    uint64_t tick() const { return state["tick"].get<uint64_t>(); }
    // Changes the JSON alone; the gate learns of the new tick at the next frame(). The same holds
    // for fly() and hopper().
    void at(uint64_t t) { state["tick"] = t; }
    void fly(double alt, uint8_t st) {
        hopper()["alt_m"] = alt;
        hopper()["state"] = st;
    }
    // Frames as the table runs them: the record's clock first. Frames of 2 s keep the cockpit
    // camera's flight in (frame time) shorter than the tick settles.
    float dt = 2.0f;
    // The state is copied into the port on every frame, so a test that wants to change what the
    // gate reads must edit `state`, not port.state, which is overwritten here. The step runs only
    // when gate_clock allows it.
    void frame() {
        port.state = state;
        if (gate_clock(g, dt)) hop_fp_step(g, port, dt, gain);
    }
    std::string ended_line() const { return port.ended ? port.ended->line : std::string("(running)"); }
    std::string shot(std::string_view name) const { return (std::filesystem::path(g.dir) / name).string(); }

    // From the colony to the grounded cockpit picture: steps 0, 1 and 2 with the camera at `cam`.
    void grounded_picture(double cam) {
        // Tick 3 starts the run, tick 10 shows the hopper at 0.4 m under manual control, and tick
        // 70 is the first one 60 ticks after that entry, when the camera is judged and the picture
        // requested. Callers rely on the tick being left at 70.
        frame();
        at(10);
        fly(0.4, MANUAL);
        frame();
        at(70);
        port.camera.altitude_m = cam;
        frame();
    }
};

TEST(HopFp, StartingTankMustSuitTheVariant) {
    // The limits follow from a 7600 kg tank. F4 needs less than 15 %, which is 1140 kg, so 1140
    // fails and 1139 passes; it also has a lower limit, since 1 kg fails. The other two variants
    // turn down 7589 kg, and Plain accepts 7590.
    struct Case {
        V variant;
        double fuel_kg;
        const char* failure;  // empty: the gate goes on into the cockpit
        const char* file;
    };
    const Case cases[] = {
        {V::Plain, 7589.0, "HOPFP_RESULT FAIL: обычный гейт кабины требует полный бак; FULL_COLONY=0 BUS_ONLY=1",
         "hopfp_result.txt"},
        {V::Plain, 7590.0, "", ""},
        {V::RockGround, 7589.0,
         "ROCKGROUND_RESULT FAIL: обычный гейт кабины требует полный бак; FULL_COLONY=0 BUS_ONLY=1",
         "rockground_result.txt"},
        {V::F4, 1140.0,
         "HOPFP_F4_RESULT FAIL: гейт Ф4 должен начинаться с честного бака ниже 15%; FULL_COLONY=0 BUS_ONLY=1",
         "hopfp_f4_result.txt"},
        {V::F4, 1139.0, "", ""},
        {V::F4, 912.0, "", ""},
        {V::F4, 1.0,
         "HOPFP_F4_RESULT FAIL: гейт Ф4 должен начинаться с честного бака ниже 15%; FULL_COLONY=0 BUS_ONLY=1",
         "hopfp_f4_result.txt"},
    };
    for (const Case& c : cases) {
        Cockpit k(c.variant, "hopfp_tank");
        k.hopper()["fuel_kg"] = c.fuel_kg;
        k.frame();
        SCOPED_TRACE(c.fuel_kg);
        if (*c.failure) {
            // The assertion leaves the test when the gate is still running, so the lines below can
            // read through `ended`.
            ASSERT_TRUE(k.port.ended);
            EXPECT_EQ(k.port.ended->line, c.failure);
            EXPECT_EQ(k.port.ended->file, c.file);
            EXPECT_EQ(k.port.ended->code, EXIT_FAIL);
            EXPECT_TRUE(k.port.pushed.empty()) << "nothing is pressed before the tank check";
        } else {
            EXPECT_FALSE(k.port.ended) << k.ended_line();
            EXPECT_EQ(k.g.step, 1u);
        }
    }
}

// With 39 inhabitants the gate stays in step 0 and pushes nothing; the 40th lets it start. The
// four commands are checked by position, so their order is part of the test: select the pad, focus
// the camera, set 300 m, press the button.
TEST(HopFp, StartEntersThroughThePadCockpitButton) {
    Cockpit k(V::Plain, "hopfp_start");
    k.state["alive_own"] = 39;
    k.frame();
    EXPECT_EQ(k.g.step, 0u) << "an incomplete colony is waited for";
    EXPECT_TRUE(k.port.pushed.empty());

    k.state["alive_own"] = 40;
    k.frame();
    ASSERT_EQ(k.g.step, 1u);
    ASSERT_EQ(k.port.pushed.size(), 4u);
    EXPECT_EQ(std::get<cmd::SelectBuilding>(k.port.pushed[0].command).idx, std::optional<uint64_t>(7));
    const auto focus = std::get<cmd::CameraFocus>(k.port.pushed[1].command).normal;
    EXPECT_EQ(focus, DVec3(0.0, 0.0, 1.0)) << "on the hopper";
    EXPECT_EQ(std::get<cmd::CameraSetAltitude>(k.port.pushed[2].command).meters, 300.0);
    EXPECT_EQ(std::get<cmd::UiPress>(k.port.pushed[3].command).id, UiButton(UiButton::PadCockpit));
    for (const BusRecord& r : k.port.pushed) EXPECT_EQ(r.origin, CommandOrigin::system());
    // Comparing the whole vector also proves that the waiting frame before it logged nothing.
    EXPECT_EQ(k.port.err, (std::vector<std::string>{
                              "HOPFP 1: полная колония подтверждена — 40 тессарин, энергия +12.5, вода 500.0, бак "
                              "100.0%; вход через UiPress(PadCockpit)"}));
    EXPECT_TRUE(std::filesystem::is_directory(k.g.dir));
}

// The old files are planted before the first frame, because the clean-up belongs to the start of
// the run. It reaches beyond the current variant, as a plain run also removes
// rockground_result.txt, yet it spares a file whose name is not among the gate's outputs.
TEST(HopFp, StartRemovesTheOutputsOfAnEarlierRun) {
    Cockpit k(V::Plain, "hopfp_old");
    // An ofstream does not create missing folders, so without this line the old files might not be
    // written and the checks for their removal would prove nothing.
    std::filesystem::create_directories(k.g.dir);
    for (const char* name : {"01_cockpit_grounded.png", "03_cockpit_exit.png.json", "rockground_result.txt"})
        std::ofstream(k.shot(name)) << "old";
    std::ofstream(k.shot("keep.txt")) << "mine";
    k.frame();
    EXPECT_FALSE(std::filesystem::exists(k.shot("01_cockpit_grounded.png")));
    EXPECT_FALSE(std::filesystem::exists(k.shot("03_cockpit_exit.png.json")));
    EXPECT_FALSE(std::filesystem::exists(k.shot("rockground_result.txt")));
    EXPECT_TRUE(std::filesystem::exists(k.shot("keep.txt")));
}

// Both ends of the range are allowed: 3.0 and 15.0 pass, 2.9 and 15.1 fail. The camera is judged
// before the picture is requested, which is why a failed case has no shots.
TEST(HopFp, GroundedCameraMustBeThreeToFifteenMetres) {
    struct Case {
        double camera_m;
        const char* failure;
    };
    const Case cases[] = {
        {2.9, "HOPFP_RESULT FAIL: Query::CameraPose лжёт о кабине на паде: 2.9 м; FULL_COLONY=0 BUS_ONLY=1"},
        {3.0, ""},
        {15.0, ""},
        {15.1, "HOPFP_RESULT FAIL: Query::CameraPose лжёт о кабине на паде: 15.1 м; FULL_COLONY=0 BUS_ONLY=1"},
    };
    for (const Case& c : cases) {
        Cockpit k(V::Plain, "hopfp_ground_cam");
        k.grounded_picture(c.camera_m);
        SCOPED_TRACE(c.camera_m);
        if (*c.failure) {
            EXPECT_EQ(k.ended_line(), c.failure);
            EXPECT_TRUE(k.port.shots.empty());
        } else {
            EXPECT_FALSE(k.port.ended) << k.ended_line();
            EXPECT_EQ(k.port.shots, (std::vector<std::string>{k.shot("01_cockpit_grounded.png")}));
            EXPECT_EQ(k.g.step, 3u);
        }
    }
}

// Entering takes two things at once, manual control and a hopper still on the pad. Tick 902 offers
// the pad without manual control and tick 903 manual control at 6 m, so neither counts. The
// deadline is 3 + 900 = 903, and the 30 s in the message make it 30 ticks per second.
TEST(HopFp, CockpitMustBeEnteredWithinNineHundredTicks) {
    Cockpit k(V::Plain, "hopfp_enter");
    k.frame();  // tick 3: deadline 903
    k.at(902);
    k.fly(0.0, 0);
    k.frame();
    EXPECT_FALSE(k.port.ended);
    k.fly(6.0, MANUAL);  // manual but not on the pad any more
    k.at(903);
    k.frame();
    EXPECT_EQ(k.ended_line(), "HOPFP_RESULT FAIL: кабина не вошла в ручной state=3 за 30 с; FULL_COLONY=0 BUS_ONLY=1");
}

TEST(HopFp, GroundedPictureWaitsForTheCameraFlightIn) {
    Cockpit k(V::Plain, "hopfp_fly_in");
    // An eighth of a second is exact in binary, so the sums below carry no rounding: nine frames
    // give 1.125 s and the tenth gives 1.25 s. The wait ends between those two.
    k.dt = 0.125f;
    k.frame();
    k.at(10);
    k.fly(0.4, MANUAL);
    k.frame();
    k.port.camera.altitude_m = 180.0;  // still flying down from 300 m
    // Tick 200 is far beyond the 60-tick settle that ends at 70, which leaves frame time as the
    // one thing holding the picture back. The 180 m camera would fail the 15 m limit if it were
    // judged too early.
    k.at(200);
    for (int i = 0; i < 9; ++i) k.frame();
    EXPECT_FALSE(k.port.ended) << k.ended_line();
    EXPECT_TRUE(k.port.shots.empty()) << "1.125 s of frames";
    k.port.camera.altitude_m = 8.0;
    k.frame();
    EXPECT_EQ(k.port.shots.size(), 1u) << "1.25 s of frames";
}

TEST(HopFp, GroundedPictureWaitsSixtyTicksAfterEntering) {
    Cockpit k(V::Plain, "hopfp_settle");
    k.frame();
    k.at(10);
    k.fly(0.4, MANUAL);
    k.frame();
    k.port.camera.altitude_m = 8.0;
    // Entry was seen at tick 10, so 69 is 59 ticks later and 70 is the sixtieth. The 2 s frames
    // have already covered the camera's flight, leaving the tick count to decide.
    k.at(69);
    k.frame();
    EXPECT_TRUE(k.port.shots.empty());
    k.at(70);
    k.frame();
    EXPECT_EQ(k.port.shots.size(), 1u);
}

// The plain run up to the level-off: climbing at full thrust until 350 m with fuel burnt.
void climb_to_level_off(Cockpit& k) {
    // Leaves the gate in step 7 with the level-off at tick 200, the number from which later ticks
    // are counted. A failed ASSERT in here returns from this helper alone, so the calling test
    // would still run on.
    k.grounded_picture(8.0);
    k.frame();  // the picture is on disk: full thrust
    ASSERT_EQ(k.g.step, 5u);
    k.at(200);
    k.fly(360.0, MANUAL);
    k.hopper()["fuel_kg"] = 7400.0;
    k.frame();
    ASSERT_EQ(k.g.step, 7u);
}

// The centre is 300 + 7 = 307 m and the allowed difference is 15 m with both ends included: 292
// and 322 pass, while 322.1 is 15.1 m off and 291.8 is 15.2 m off.
TEST(HopFp, FlightCameraWithinFifteenMetresOfHopperPlusSeven) {
    struct Case {
        double camera_m;
        const char* failure;
    };
    // The hopper at 300 m: the cockpit camera belongs near 307 m.
    const Case cases[] = {
        {307.0, ""},
        {322.0, ""},
        {292.0, ""},
        {322.1,
         "HOPFP_RESULT FAIL: Query::CameraPose не совпал с летящей кабиной: камера 322.1 м, корабль 300.0 м; "
         "FULL_COLONY=0 BUS_ONLY=1"},
        {291.8,
         "HOPFP_RESULT FAIL: Query::CameraPose не совпал с летящей кабиной: камера 291.8 м, корабль 300.0 м; "
         "FULL_COLONY=0 BUS_ONLY=1"},
    };
    for (const Case& c : cases) {
        Cockpit k(V::Plain, "hopfp_flight_cam");
        climb_to_level_off(k);
        // The level-off was at tick 200, so this is the first tick after its 60-tick settle.
        k.at(260);
        k.fly(300.0, MANUAL);
        k.port.camera.altitude_m = c.camera_m;
        k.frame();
        SCOPED_TRACE(c.camera_m);
        if (*c.failure) {
            EXPECT_EQ(k.ended_line(), c.failure);
        } else {
            EXPECT_FALSE(k.port.ended) << k.ended_line();
            EXPECT_EQ(k.port.shots.back(), k.shot("02_cockpit_flight.png"));
        }
    }
}

TEST(HopFp, FlightPictureNeedsManualFlightHighEnough) {
    Cockpit k(V::Plain, "hopfp_low");
    climb_to_level_off(k);
    k.at(259);
    k.fly(100.0, MANUAL);
    k.frame();
    EXPECT_FALSE(k.port.ended) << "the level-off settles sixty ticks first";
    // The camera is still at 8 m from the grounded picture and would not fit a hopper at 100 m
    // either. The message expected below shows that the altitude is judged before the camera.
    k.at(260);
    k.frame();
    EXPECT_EQ(k.ended_line(),
              "HOPFP_RESULT FAIL: полёт закончился до доказательного кадра кабины; FULL_COLONY=0 BUS_ONLY=1");
}

TEST(HopFp, LandingStillInManualFlightWaitsUntilTheAutolandLimit) {
    Cockpit k(V::Plain, "hopfp_autoland");
    climb_to_level_off(k);
    k.at(260);
    k.fly(400.0, MANUAL);
    k.port.camera.altitude_m = 405.0;
    k.frame();
    // The exit is pressed on this tick, and 200 s at 30 ticks per second are 6000 ticks, hence the
    // deadline 300 + 6000 = 6300.
    k.at(300);
    k.frame();  // the flight picture is on disk: FpExit, deadline 6300
    ASSERT_EQ(k.g.step, 11u);
    EXPECT_EQ(std::get<cmd::UiPress>(k.port.pushed.back().command).id, UiButton(UiButton::FpExit));
    // At 0.2 m the hopper is practically down, but its state is still manual. Altitude alone must
    // not count as a landing, so the gate keeps waiting.
    k.fly(0.2, MANUAL);
    for (uint64_t t : {301u, 3000u, 6299u}) {
        k.at(t);
        k.frame();
        EXPECT_FALSE(k.port.ended) << t;
    }
    k.at(6300);
    k.frame();
    EXPECT_EQ(k.ended_line(),
              "HOPFP_RESULT FAIL: автопосадка после FpExit не завершилась за 200 с; FULL_COLONY=0 BUS_ONLY=1");
}

TEST(HopFp, PlainRunFliesLeavesAndReportsTheHighestAltitude) {
    Cockpit k(V::Plain, "hopfp_run");
    climb_to_level_off(k);
    EXPECT_EQ(k.port.pushed_of<cmd::HopperCtl>().size(), 2u);
    const auto ctl = k.port.pushed_of<cmd::HopperCtl>();
    EXPECT_EQ(ctl[0].pitch, 0.65f);
    EXPECT_EQ(ctl[0].throttle, 1.0f);
    EXPECT_EQ(ctl[1].turn, 0.2f);
    EXPECT_EQ(ctl[1].pitch, 0.52f);
    EXPECT_EQ(ctl[1].throttle, 0.42f);
    k.at(260);
    // This is the peak of the run, above the 360 m of the climb and the 0.5 m after landing, so
    // MAX_ALT=412.5 shows that the maximum is kept and not the last value. The camera belongs near
    // 419.5 m, and 420 fits.
    k.fly(412.5, MANUAL);
    k.port.camera.altitude_m = 420.0;
    k.frame();
    k.at(300);
    k.frame();
    k.at(900);
    k.fly(0.5, 0);
    k.frame();  // landed by the autopilot
    ASSERT_EQ(k.g.step, 12u);
    k.at(944);
    k.port.camera.altitude_m = 300.0;
    k.frame();
    EXPECT_EQ(k.g.step, 12u) << "45 ticks settle after the landing";
    // The landing was seen at tick 900, and 900 + 45 = 945 is the first tick on which the exit
    // picture may be taken.
    k.at(945);
    k.frame();
    EXPECT_EQ(k.port.shots.back(), k.shot("03_cockpit_exit.png"));
    // One more frame is needed at the same tick: the previous one requested the picture, and this
    // one finds it on disk and ends the run.
    k.frame();
    ASSERT_TRUE(k.port.ended);
    EXPECT_EQ(k.port.ended->line,
              "HOPFP_RESULT OK: FULL_COLONY=1 MONITOR_VIEW=1 MANUAL_FLIGHT=1 MAX_ALT=412.5 EXIT_UI_ID=FpExit "
              "ESC_BUS_ROUTE=1 CAMERA_QUERY=1 LANDED_STATE=0 SCREENSHOTS=3 BUS_ONLY=1");
    EXPECT_EQ(k.port.ended->code, EXIT_OK);
    EXPECT_EQ(k.port.ended->stream, ResultStream::StdErr);
    EXPECT_EQ(k.port.ended->folder, k.g.dir);
    EXPECT_EQ(k.port.ended->file, "hopfp_result.txt");
    EXPECT_EQ(k.port.shots, (std::vector<std::string>{k.shot("01_cockpit_grounded.png"), k.shot("02_cockpit_flight.png"),
                                                      k.shot("03_cockpit_exit.png")}));
    EXPECT_EQ(k.port.err[1], "HOPFP 2: ручная тяга 100% и тангаж +0.65 через HopperCtl");
    EXPECT_EQ(k.port.err[2], "HOPFP 3: выход через UiPress(FpExit), общий путь Esc — автопосадка");
}

TEST(HopFp, ExitCameraMustBeTopDown) {
    struct Case {
        double camera_m;
        bool passes;
    };
    // The range is 50 to 650 m with both ends included. A passing case has merely requested its
    // picture by then, so the check is that the run has not ended.
    const Case cases[] = {{49.9, false}, {50.0, true}, {650.0, true}, {650.1, false}};
    for (const Case& c : cases) {
        Cockpit k(V::Plain, "hopfp_exit_cam");
        climb_to_level_off(k);
        k.at(260);
        // The hopper is still at 360 m from the climb helper, so the flight camera belongs near
        // 367 m; 365 lets the run get past the flight picture to the exit check.
        k.port.camera.altitude_m = 365.0;
        k.frame();
        k.at(300);
        k.frame();
        k.at(900);
        k.fly(0.5, 0);
        k.frame();
        k.at(945);
        k.port.camera.altitude_m = c.camera_m;
        k.frame();
        SCOPED_TRACE(c.camera_m);
        if (c.passes)
            EXPECT_FALSE(k.port.ended) << k.ended_line();
        else
            EXPECT_EQ(k.ended_line(), fmt::format("HOPFP_RESULT FAIL: Query::CameraPose не подтвердил возврат top-down "
                                                  "камеры: {:.1f} м; FULL_COLONY=0 BUS_ONLY=1",
                                                  c.camera_m));
    }
}

TEST(HopFp, RockGroundTurnsTwiceWithZeroThrustAndStaysDown) {
    Cockpit k(V::RockGround, "rockground_run");
    k.grounded_picture(6.0);
    ASSERT_EQ(k.port.shots, (std::vector<std::string>{k.shot("01_rocks_course_036.png")}));
    // Differs from the 0.4 m at entry, so LANDED_ALT=0.3 in the result shows that the altitude was
    // read again after the first picture.
    k.hopper()["alt_m"] = 0.3;
    k.frame();
    ASSERT_EQ(k.g.step, 9u);
    const auto ctl = k.port.pushed_of<cmd::HopperCtl>();
    ASSERT_EQ(ctl.size(), 2u);
    // The turns are in radians: 36° is 0.6283185 and 150° is 2.6179938. The second command carries
    // the difference, 186 - 36 = 150, and not the new course itself.
    EXPECT_EQ(ctl[0].turn, -0.6283185f);
    EXPECT_EQ(ctl[1].turn, -2.6179938f);
    for (const auto& c : ctl) {
        EXPECT_EQ(c.throttle, 0.0f);
        EXPECT_EQ(c.pitch, 0.0f);
        EXPECT_EQ(c.roll, 0.0f);
        EXPECT_EQ(c.rcs, 0.0f);
    }
    EXPECT_EQ(k.port.err.back(), "ROCKGROUND 2: поворот 36° -> 186° через HopperCtl, тяга 0%");
    // The turn was sent while the tick still stood at 70, so the second picture is due at 70 + 120
    // = 190 and 189 is one tick early.
    k.at(189);
    k.frame();
    EXPECT_EQ(k.port.shots.size(), 1u) << "120 ticks after the turn";
    k.at(190);
    k.frame();
    EXPECT_EQ(k.port.shots.back(), k.shot("02_rocks_course_186.png"));
    k.frame();
    ASSERT_TRUE(k.port.ended);
    EXPECT_EQ(k.port.ended->line,
              "ROCKGROUND_RESULT OK: FULL_COLONY=1 COCKPIT_SIDE_VIEW=1 LANDED_ALT=0.3 ZERO_THRUST_COMMAND=1 "
              "CAMERA_QUERY=1 SCREENSHOTS=2 BUS_ONLY=1");
    EXPECT_EQ(k.port.ended->file, "rockground_result.txt");
    EXPECT_EQ(k.port.ended->code, EXIT_OK);
    // The run ends by leaving the cockpit: the exit press is the last command of all.
    EXPECT_EQ(std::get<cmd::UiPress>(k.port.pushed.back().command).id, UiButton(UiButton::FpExit));
}

TEST(HopFp, RockGroundSideViewsNeedTheHopperBelowOneMetre) {
    Cockpit k(V::RockGround, "rockground_lifted");
    k.grounded_picture(6.0);
    // The limit itself is already too high, since the hopper has to be below 1 m. The change comes
    // after the first picture was requested, so it is the check between the two pictures that
    // fails.
    k.hopper()["alt_m"] = 1.0;
    k.frame();
    EXPECT_EQ(k.ended_line(),
              "ROCKGROUND_RESULT FAIL: между боковыми кадрами хоппер должен стоять на земле; FULL_COLONY=0 BUS_ONLY=1");
}

// The F4 cockpit lists its three controls.
Json f4_controls(bool with_exit) {
    Json list = Json::array({Json{{"id", "HopperThrottle"}}, Json{{"id", "HopperAutoTrim"}}});
    if (with_exit) list.push_back(Json{{"id", "FpExit"}});
    return list;
}

// The list holding just FpExit lacks two controls, and the message names HopperThrottle, the first
// one missed. With a complete list the gate reaches step 2 on the same frame that sees the cockpit
// entered.
TEST(HopFp, F4NeedsEveryCockpitControlListed) {
    struct Case {
        Json list;
        const char* failure;
    };
    const Case cases[] = {
        {f4_controls(false),
         "HOPFP_F4_RESULT FAIL: Query::UiList не видит обязательный ID FpExit; FULL_COLONY=0 BUS_ONLY=1"},
        {Json::array({Json{{"id", "FpExit"}}}),
         "HOPFP_F4_RESULT FAIL: Query::UiList не видит обязательный ID HopperThrottle; FULL_COLONY=0 BUS_ONLY=1"},
        {f4_controls(true), ""},
    };
    for (const Case& c : cases) {
        Cockpit k(V::F4, "hopfp_f4_ui");
        k.port.ui_list = c.list;
        k.frame();
        k.at(10);
        k.fly(0.4, MANUAL);
        k.frame();
        if (*c.failure)
            EXPECT_EQ(k.ended_line(), c.failure);
        else
            EXPECT_EQ(k.g.step, 2u) << k.ended_line();
    }
}

// The F4 run up to the climb: the slider confirmed by the state at `throttle` on tick `at`.
void f4_to_slider(Cockpit& k) {
    // The list must be in place before the grounded picture, because the controls are checked on
    // the way into the cockpit. The helper stops with the slider moved but not yet answered;
    // callers write the throttle into the state themselves.
    k.port.ui_list = f4_controls(true);
    k.grounded_picture(5.0);
    k.at(100);
    k.frame();  // the picture is on disk: the slider is moved, deadline 400
    ASSERT_EQ(k.g.step, 4u);
    const auto values = k.port.pushed_of<cmd::UiValue>();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].id, UiButton(UiButton::HopperThrottle));
    EXPECT_EQ(values[0].value, 0.82f);
}

TEST(HopFp, F4SliderMustReachTheSimulationWithinThreeHundredTicks) {
    Cockpit late(V::F4, "hopfp_f4_slider_late");
    f4_to_slider(late);
    late.at(399);
    late.frame();
    EXPECT_FALSE(late.port.ended);
    // The slider asked for 0.82 and the state may lag a little: 0.79 is not accepted as an answer,
    // while 0.81 is in the second half of the test. The deadline is 100 + 300 = 400.
    late.hopper()["throttle"] = 0.79;
    late.at(400);
    late.frame();
    EXPECT_EQ(late.ended_line(),
              "HOPFP_F4_RESULT FAIL: UiValue(HopperThrottle) не дошёл до SIM за 10 с; FULL_COLONY=0 BUS_ONLY=1");

    Cockpit k(V::F4, "hopfp_f4_slider");
    f4_to_slider(k);
    k.hopper()["throttle"] = 0.81;
    k.at(399);
    k.frame();
    EXPECT_EQ(k.g.step, 5u);
    const auto ctl = k.port.pushed_of<cmd::HopperCtl>();
    // A single HopperCtl so far means that the throttle was first moved through the slider. This
    // command repeats the slider's 0.82, so it starts the pitch without changing the thrust.
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].turn, -0.18f);
    EXPECT_EQ(ctl[0].pitch, 0.72f);
    EXPECT_EQ(ctl[0].throttle, 0.82f);
}

// The F4 run from the slider to the automatic horizon, with the engine's gain every frame.
void f4_to_autotrim(Cockpit& k, float gain) {
    // Set before the first frame, since frame() passes the gain along each time and the gate
    // reports the highest one it has seen.
    k.gain = gain;
    f4_to_slider(k);
    k.hopper()["throttle"] = 0.82;
    k.at(420);
    k.frame();
    k.at(800);
    k.fly(95.0, MANUAL);
    k.hopper()["pitch"] = 0.6;
    k.hopper()["normal"] = normal_at(40.0);
    k.frame();
    ASSERT_EQ(k.g.step, 6u);
    k.hopper()["pitch"] = 0.01;
    k.at(900);
    // Left unchecked on purpose for the callers: with enough gain this frame moves on to step 7,
    // otherwise it ends the run.
    k.frame();
}

TEST(HopFp, F4FailsWhenTheEngineChannelNeverRoseAboveFourHundredths) {
    Cockpit k(V::F4, "hopfp_f4_gain");
    // A gain of exactly 0.04 is not enough, while 0.05 passes in the next test. The helper still
    // gets to step 6 with it, so the gain is judged only once the horizon has been restored.
    f4_to_autotrim(k, 0.04f);
    EXPECT_EQ(k.ended_line(),
              "HOPFP_F4_RESULT FAIL: тяга не включила смешиваемый канал двигателя; FULL_COLONY=0 BUS_ONLY=1");
}

TEST(HopFp, F4RunUsesTheCockpitControlsAndReportsItsExtremes) {
    Cockpit k(V::F4, "hopfp_f4_run");
    f4_to_autotrim(k, 0.05f);
    ASSERT_EQ(k.g.step, 7u) << k.ended_line();
    const auto values = k.port.pushed_of<cmd::UiValue>();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].value, 0.36f);
    EXPECT_EQ(k.port.pushed_of<cmd::UiPress>().back().id, UiButton(UiButton::HopperAutoTrim));
    EXPECT_EQ(k.port.err[1], "HOPFP Ф4-2: тяга 82% через UiValue(HopperThrottle)");
    EXPECT_EQ(k.port.err[2], "HOPFP Ф4-3: Query::State подтвердил слайдер; набор с тангажом +0.72");
    EXPECT_EQ(k.port.err[3], "HOPFP Ф4-4: автогоризонт включён через UiPress при pitch=0.60, тяга снижена слайдером до 36%");
    EXPECT_EQ(k.port.err[4], "HOPFP Ф4-5: автотрим вернул pitch=0.010; двигатель gain=0.05");
    // The horizon was confirmed at tick 900 and 45 ticks of settling follow. With the hopper at 95
    // m the camera belongs near 102 m, so 100 is within the limit.
    k.at(945);
    k.port.camera.altitude_m = 100.0;
    k.frame();
    EXPECT_EQ(k.port.shots.back(), k.shot("02_cockpit_flight.png"));
    k.frame();
    k.at(1500);
    k.fly(0.0, 0);
    k.frame();
    k.at(1545);
    k.port.camera.altitude_m = 300.0;
    k.frame();
    k.frame();
    ASSERT_TRUE(k.port.ended);
    const std::string prefix =
        "HOPFP_F4_RESULT OK: FULL_COLONY=1 THROTTLE_UI_ID=HopperThrottle SLIDER_TO_SIM=1 AUTOTRIM_UI_ID=HopperAutoTrim "
        "AUTOTRIM_TO_HORIZON=1 PAD_COMPASS=1 PAD_DISTANCE_MAX=";
    const std::string suffix =
        " LOW_FUEL_LT15=1 ENGINE_GAIN_MAX=0.05 EXIT_UI_ID=FpExit LANDED_STATE=0 SCREENSHOTS=3 BUS_ONLY=1";
    const std::string& line = k.port.ended->line;
    // The distance is computed from surface normals, so its last digits are not pinned. The text
    // around it is compared exactly and the number is cut out and compared with a tolerance. The
    // prefix and suffix must match first, or the cut would fall in the wrong place.
    ASSERT_TRUE(line.starts_with(prefix) && line.ends_with(suffix)) << line;
    const std::string distance = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    EXPECT_NEAR(std::stod(distance), 40.0, 1e-6) << "the hopper flew 40 m from the pad";
    EXPECT_EQ(k.port.ended->file, "hopfp_f4_result.txt");
}

// Each case breaks one condition and keeps the other: 1140 kg is exactly 15 % and no longer low,
// at a sufficient 40 m; 900 kg is low enough, but 14 m is too near the pad.
TEST(HopFp, F4FlightPictureNeedsTheLowFuelWarningAndDistanceFromThePad) {
    struct Case {
        double fuel_kg;
        double from_pad_m;
        const char* failure;
    };
    const Case cases[] = {
        {1140.0, 40.0,
         "HOPFP_F4_RESULT FAIL: полетный кадр Ф4 потерял предупреждение малого топлива; FULL_COLONY=0 BUS_ONLY=1"},
        {900.0, 14.0,
         "HOPFP_F4_RESULT FAIL: хоппер не отошёл от пада — навигационная дистанция не проверена; FULL_COLONY=0 "
         "BUS_ONLY=1"},
    };
    for (const Case& c : cases) {
        Cockpit k(V::F4, "hopfp_f4_flight");
        k.gain = 0.2f;
        f4_to_slider(k);
        k.hopper()["throttle"] = 0.82;
        k.at(420);
        k.frame();
        k.at(800);
        k.fly(95.0, MANUAL);
        k.hopper()["pitch"] = 0.6;
        k.hopper()["normal"] = normal_at(c.from_pad_m);
        k.frame();
        k.hopper()["pitch"] = 0.0;
        k.at(900);
        k.frame();
        // The fuel changes this late because the start check would already refuse 1140 kg; the run
        // begins with the usual 912.
        k.hopper()["fuel_kg"] = c.fuel_kg;
        k.port.camera.altitude_m = 102.0;
        k.at(945);
        k.frame();
        EXPECT_EQ(k.ended_line(), c.failure);
    }
}

TEST(HopFp, LostHopperEndsTheRunWithTheStepsMessage) {
    Cockpit k(V::Plain, "hopfp_lost");
    k.frame();
    k.state["hoppers"] = Json::array();
    k.frame();
    EXPECT_EQ(k.ended_line(), "HOPFP_RESULT FAIL: Query::State потерял хоппер при входе; FULL_COLONY=0 BUS_ONLY=1");
}

// No wall-time bounds of its own: the picture and the colony waits last however long they take
// (the watchdog ends a stuck run).
TEST(HopFp, PictureAndColonyWaitsHaveNoWallTimeBound) {
    Cockpit shot(V::Plain, "hopfp_wall_shot");
    // Has to be set before the picture is requested, so that the file stays absent and the gate
    // remains in the step that waits for it.
    shot.port.shots_written = false;
    shot.grounded_picture(8.0);
    shot.frame();
    const uint32_t waiting = shot.g.step;
    shot.port.clock += std::chrono::hours(2);
    shot.frame();
    EXPECT_FALSE(shot.port.ended) << shot.ended_line();
    EXPECT_EQ(shot.g.step, waiting);

    Cockpit colony(V::Plain, "hopfp_wall_colony");
    colony.state["alive_own"] = 12;
    colony.frame();
    colony.port.clock += std::chrono::hours(2);
    colony.frame();
    EXPECT_FALSE(colony.port.ended) << colony.ended_line();
    EXPECT_EQ(colony.g.step, 0u);
}

// The same state starts a run at once in the other tests, so here the view alone holds the gate
// back.
TEST(HopFp, NothingRunsOutsideThePlayingView) {
    Cockpit k(V::Plain, "hopfp_menu");
    k.port.view.playing = false;
    k.frame();
    EXPECT_EQ(k.g.step, 0u);
    EXPECT_TRUE(k.port.pushed.empty());
    EXPECT_TRUE(k.port.err.empty());
}

}  // namespace
}  // namespace vesk::demo_gates

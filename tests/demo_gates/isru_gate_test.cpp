#include "demo_gates/isru_gate.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "demo_gates/camera_aim.h"
#include "demo_gates/gate_records.h"

#include "camera_frames.h"
#include "fake_port.h"
#include "gate_states.h"

namespace vesk::demo_gates {
namespace {

using testing::plant_colony_state;
using testing::camera_over;
using testing::CameraFrames;
using testing::entry_of;
using testing::FakePort;
using testing::tanker_snapshot;

const WorldSnapshot ISRU_GATE_NO_TANKER = tanker_snapshot(false);
const WorldSnapshot ISRU_GATE_TANKER = tanker_snapshot(true);

// Each frame runs the camera commands of the frames before it, then the gate's step.
struct IsruRun {
    IsruGate g;
    FakePort port;
    CameraFrames camera{port};
    IsruModes modes;
    IsruRun() {
        g.enabled = true;
        g.dir = (std::filesystem::path(::testing::TempDir()) / "isrutest").string();
        port.camera = camera_over(DVec3(0.6, 0.0, 0.8), 300.0);  // far from the colony
    }
    void frame(Json state, const WorldSnapshot& snap = ISRU_GATE_NO_TANKER) {
        port.state = std::move(state);
        camera.execute();
        if (gate_clock(g, 0.1f)) isru_step(g, port, snap, modes);
    }
    // The frames of the gate's pause (after a camera move), up to its next step.
    void settle(const Json& state) {
        for (int i = 0; i < 100 && g.pause > 0.0f; ++i) frame(state);
    }
    std::string end_line() const { return port.ended ? port.ended->line : std::string("(running)"); }
};

// The chain state of one frame: plant tank and pad tanks.
Json chain_state(uint64_t tick, double plant_kg, double pad_kg) {
    Json s = plant_colony_state(tick);
    entry_of(s, "FuelPlant")["store"] = plant_kg;
    entry_of(s, "LandingPad")["store"] = pad_kg;
    return s;
}

const char* const ISRU_GATE_OK_LINE =
    "ISRUTEST_RESULT OK: сырьё доехало до Сабатье 6.5 и до криозавода 3.0;                  сжижено 12.0 кг, в баках "
    "пада 2.0 кг; рейс баллона виден true;                  BUS_ONLY=1 SCREENSHOTS_MAX=2";

TEST(IsruGate, DeliveredNeedsATripAndFuelAboveTheThresholds) {
    struct Case {
        const char* name;
        bool tanker;
        double plant_kg;
        double pad_kg;
        bool delivered;
    };
    const Case cases[] = {
        {"pad 1.5 kg, plant never past 5", true, 4.0, 1.5, true},
        {"plant 5.1 kg alone", true, 5.1, 0.0, true},
        {"exactly 5.0 and 1.0", true, 5.0, 1.0, false},
        {"full pad without a trip", false, 80.0, 80.0, false},
    };
    for (const Case& c : cases) {
        IsruRun run;
        run.frame(chain_state(10, c.plant_kg, c.pad_kg), c.tanker ? ISRU_GATE_TANKER : ISRU_GATE_NO_TANKER);
        EXPECT_EQ(run.port.pushed_of<cmd::CameraFocus>().size(), c.delivered ? 1u : 0u)
            << c.name << ": the camera goes to the first picture's view";
        EXPECT_FALSE(run.port.ended) << c.name;
    }
}

TEST(IsruGate, ChainThatNeverDeliversFailsOneTickAfterItsDeadline) {
    IsruRun run;
    Json s = chain_state(100, 0.0, 40.0);  // fuel at the pad, but no tanker ever
    entry_of(s, "Sabatier")["feed_a"] = 3.0;
    entry_of(s, "FuelPlant")["feed_b"] = 2.0;
    run.frame(s);
    EXPECT_EQ(run.g.deadline, 100u + 45000u);
    s["tick"] = 45100;
    run.frame(s);
    EXPECT_FALSE(run.port.ended) << "the deadline tick itself still waits";
    s["tick"] = 45101;
    run.frame(s);
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->code, 1);
    EXPECT_EQ(run.end_line(),
              "ISRUTEST_RESULT FAIL: цепочка не поехала: сырьё Сабатье 3.0, сырьё завода 2.0, метанолокс 0.0; BUS_ONLY=1 "
              "SCREENSHOTS_MAX=2");
}

TEST(IsruGate, StatusLinesEveryMinuteWithMinusOneForMissingBuildings) {
    struct Case {
        const char* name;
        Json tick;
        bool whole_chain;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> empty_chain = {
        "ISRU-ЗВЕНЬЯ: Сабатье[CO2 -1.0 H2 -1.0 CH4 -1.0] завод[CH4 -1.0 O2 -1.0 бак -1.0]",
        "ISRUTEST-УЗЛЫ: электролизёр вода -1.0 H2 -1.0 O2 -1.0 | компрессор CO2 -1.0 | энергобаланс 12.5 | вода склада 500",
        "ISRUTEST: тик 0 сырьё Сабатье 0.0 сырьё завода 0.0 метанолокс 0.0 пад 0.0 рейс false",
    };
    const Case cases[] = {
        {"tick 1800, the whole chain", 1800, true,
         {"ISRU-ЗВЕНЬЯ: Сабатье[CO2 6.5 H2 2.0 CH4 1.2] завод[CH4 3.0 O2 2.5 бак 0.0]",
          "ISRUTEST-УЗЛЫ: электролизёр вода 7.0 H2 0.5 O2 0.2 | компрессор CO2 9.9 | энергобаланс 12.5 | вода склада 500",
          "ISRUTEST: тик 1800 сырьё Сабатье 6.5 сырьё завода 3.0 метанолокс 0.0 пад 0.0 рейс false"}},
        {"tick 0, no plant", 0, false, empty_chain},
        {"float tick", 1800.0, false, empty_chain},
        {"negative tick", -5, false, empty_chain},
    };
    for (const Case& c : cases) {
        IsruRun run;
        Json s = plant_colony_state(0);
        s["tick"] = c.tick;
        if (c.whole_chain) {
            Json& sab = entry_of(s, "Sabatier");
            sab["feed_a"] = 6.5;
            sab["feed_b"] = 2.0;
            sab["store"] = 1.2;
            Json& plant = entry_of(s, "FuelPlant");
            plant["feed_a"] = 3.0;
            plant["feed_b"] = 2.5;
            Json& el = entry_of(s, "Electrolyzer");
            el["feed_a"] = 7.0;
            el["store"] = 0.5;
            el["feed_b"] = 0.2;
            entry_of(s, "Compressor")["store"] = 9.9;
        } else {
            for (const char* k : {"Sabatier", "FuelPlant", "Electrolyzer", "Compressor"}) testing::drop_kind(s, k);
        }
        run.frame(s);
        EXPECT_EQ(run.port.err, c.lines) << c.name;
    }
}

// Whatever ticks the frames land on, the three lines come once a minute of the world's ticks,
// in the chain watch too.
TEST(IsruGate, StatusLinesInTheFirstFrameAtOrPastEachMinute) {
    for (const bool watch : {false, true}) {
        IsruRun run;
        run.modes.watch = watch;
        for (uint64_t tick : testing::STATUS_CADENCE_FRAMES) run.frame(chain_state(tick, 0.0, 0.0));
        std::vector<std::string> ticks;
        for (const std::string& l : run.port.err)
            if (l.starts_with("ISRUTEST: тик ")) ticks.push_back(l);
        std::vector<std::string> expected;
        for (uint64_t tick : testing::STATUS_CADENCE_PRINTED)
            expected.push_back(fmt::format("ISRUTEST: тик {} сырьё Сабатье 0.0 сырьё завода 0.0 метанолокс 0.0 пад 0.0 рейс false", tick));
        EXPECT_EQ(ticks, expected) << "watch " << watch;
        EXPECT_EQ(run.port.err.size(), 3 * expected.size()) << "watch " << watch;
        EXPECT_FALSE(run.port.ended);
    }
}

TEST(IsruGate, FloatTickNeverPassesTheDeadline) {
    IsruRun run;
    Json s = chain_state(0, 0.0, 0.0);
    s["tick"] = 99999.5;
    run.frame(s);
    run.frame(s);
    EXPECT_EQ(run.g.deadline, 45000u);
    EXPECT_FALSE(run.port.ended);
}

// Peaks Sabatier 6.5, plant feed 3.0, methalox 12.0, pad 2.0.
Json delivered_state(uint64_t tick) {
    Json s = chain_state(tick, 12.0, 2.0);
    entry_of(s, "Sabatier")["feed_b"] = 6.5;
    entry_of(s, "FuelPlant")["feed_a"] = 3.0;
    return s;
}

TEST(IsruGate, TwoPicturesThenTheResult) {
    IsruRun run;
    run.port.shots_written = false;
    run.frame(delivered_state(10), ISRU_GATE_TANKER);
    EXPECT_TRUE(run.port.shots.empty()) << "the picture waits for the camera";
    EXPECT_EQ(run.port.pushed_of<cmd::CameraSetAltitude>().at(0).meters, 140.0);
    EXPECT_NEAR(run.port.pushed_of<cmd::CameraFocus>().at(0).normal.x, std::sin(55.0 / PLANET_RADIUS_M), 1e-15);
    EXPECT_EQ(run.port.runs, 0u) << "the frame's executor moves the camera";
    EXPECT_EQ(run.g.pause, CAMERA_SETTLE_S) << "a second of frames first";
    run.settle(delivered_state(11));
    EXPECT_TRUE(run.port.shots.empty());
    run.frame(delivered_state(40));
    ASSERT_EQ(run.port.shots.size(), 1u);
    EXPECT_EQ(run.port.shots[0], (std::filesystem::path(run.g.dir) / "isru_complex.png").string());
    EXPECT_TRUE(std::filesystem::is_directory(run.g.dir));

    run.frame(delivered_state(41));
    EXPECT_EQ(run.port.shots.size(), 1u) << "waiting for the file";
    run.port.files.insert(run.port.shots[0]);
    run.frame(delivered_state(42));  // the file is there: forgotten, nothing else
    EXPECT_EQ(run.port.shots.size(), 1u);
    run.frame(delivered_state(43));  // the camera goes to the Sabatier reactor
    EXPECT_EQ(run.port.pushed_of<cmd::CameraSetAltitude>().at(1).meters, 45.0);
    EXPECT_NEAR(run.port.pushed_of<cmd::CameraFocus>().at(1).normal.x, std::sin(170.0 / PLANET_RADIUS_M), 1e-15);
    run.settle(delivered_state(44));
    run.frame(delivered_state(73));
    ASSERT_EQ(run.port.shots.size(), 2u);
    EXPECT_EQ(run.port.shots[1], (std::filesystem::path(run.g.dir) / "isru_node.png").string());
    run.port.files.insert(run.port.shots[1]);
    run.frame(delivered_state(80));
    run.frame(delivered_state(81));
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->stream, ResultStream::StdOut);
    EXPECT_EQ(run.port.ended->code, 0);
    EXPECT_EQ(run.end_line(), ISRU_GATE_OK_LINE);
}

TEST(IsruGate, WithoutItsBuildingAPictureIsTakenWhereTheCameraIs) {
    IsruRun run;
    Json s = delivered_state(10);
    testing::drop_kind(s, "Sabatier");
    run.frame(s, ISRU_GATE_TANKER);  // the camera goes to the plant
    run.settle(s);
    run.frame(s);  // the plant's picture
    run.frame(s);  // on disk
    run.frame(s);  // no Sabatier: the second picture at once
    ASSERT_EQ(run.port.shots.size(), 2u);
    EXPECT_EQ(run.port.pushed_of<cmd::CameraFocus>().size(), 1u);
    EXPECT_EQ(run.camera.shown[1], run.camera.shown[0]) << "the camera stayed over the plant";
}

// The wait for the camera ends 10 s of frame time after the move: a view the camera cannot
// take (its floor above the 140 m asked for) fails with what it shows.
TEST(IsruGate, ACameraThatNeverShowsTheViewFailsAfterTenSeconds) {
    IsruRun run;
    run.camera.lowest_m = 160.0;
    run.frame(delivered_state(10), ISRU_GATE_TANKER);  // the camera is sent over the plant
    for (int i = 0; i < 95; ++i) run.frame(delivered_state(11 + i));
    EXPECT_FALSE(run.port.ended) << run.end_line();
    for (int i = 0; i < 10 && !run.port.ended; ++i) run.frame(delivered_state(106 + i));
    EXPECT_EQ(run.end_line(),
              "ISRUTEST_RESULT FAIL: камера не показала вид за 10 с: высота 160.0 м вместо 140.0 м, фокус в 0.0 м от цели "
              "(isru_complex.png); BUS_ONLY=1 SCREENSHOTS_MAX=2");
    EXPECT_TRUE(run.port.shots.empty());
}

// Each picture is asked only once the camera shows the view its move asked for: the moves run
// with the next frame's executor, so a picture asked with them would show the view before.
TEST(IsruGate, EachPictureShowsTheViewItsCameraMoveAskedFor) {
    IsruRun run;
    for (uint64_t tick = 10; tick < 1000 && !run.port.ended; tick += 7) run.frame(delivered_state(tick), ISRU_GATE_TANKER);
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->code, 0) << run.end_line();
    ASSERT_EQ(run.camera.shown.size(), 2u);
    const auto at_m = [](double m) { return DVec3(std::sin(m / PLANET_RADIUS_M), 0.0, std::cos(m / PLANET_RADIUS_M)); };
    EXPECT_LT(vesk::ground_distance_m(camera_focus(run.camera.shown[0]), at_m(55.0)), 0.01) << "the fuel plant";
    EXPECT_EQ(run.camera.shown[0].altitude_m, 140.0);
    EXPECT_LT(vesk::ground_distance_m(camera_focus(run.camera.shown[1]), at_m(170.0)), 0.01) << "the Sabatier unit";
    EXPECT_EQ(run.camera.shown[1].altitude_m, 45.0);
}

// A refused picture fails; one not yet on disk holds the gate however long it takes (no
// wall-time bound of its own: the watchdog ends a stuck run).
TEST(IsruGate, RefusedChainPictureFailsAndAMissingOneHoldsTheGate) {
    IsruRun refused;
    refused.port.accept_shots = false;
    refused.frame(delivered_state(10), ISRU_GATE_TANKER);
    refused.settle(delivered_state(11));
    refused.frame(delivered_state(40));
    EXPECT_EQ(refused.end_line(),
              "ISRUTEST_RESULT FAIL: Query::Screenshot не принял кадр цепочки; BUS_ONLY=1 SCREENSHOTS_MAX=2");

    IsruRun lost;
    lost.port.shots_written = false;
    lost.frame(delivered_state(10), ISRU_GATE_TANKER);
    lost.settle(delivered_state(11));
    lost.frame(delivered_state(40));
    lost.frame(delivered_state(41));
    lost.port.clock += std::chrono::hours(2);
    lost.frame(delivered_state(42));
    EXPECT_FALSE(lost.port.ended) << lost.end_line();
    EXPECT_EQ(lost.port.shots.size(), 1u);
}

TEST(IsruGate, WatchModeOnlyPrints) {
    IsruRun run;
    run.modes = {true, true};  // the soak switch has no effect while watching
    run.frame(delivered_state(0), ISRU_GATE_TANKER);
    run.frame(delivered_state(54000));
    run.frame(delivered_state(900001));
    EXPECT_TRUE(run.port.shots.empty());
    EXPECT_FALSE(run.port.ended);
    EXPECT_TRUE(run.port.out.empty());
    EXPECT_EQ(run.port.err.size(), 9u) << "three lines at ticks 0, 54,000 and 900,001";
}

// The soak folder is a fixed relative path: the test works in a folder of its own.
struct SoakFolder : ::testing::Test {
    std::filesystem::path before = std::filesystem::current_path();
    void SetUp() override {
        const auto dir = std::filesystem::path(::testing::TempDir()) / "isru_soak";
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override { std::filesystem::current_path(before); }
};

TEST_F(SoakFolder, SoakPrintsTheResultOnceAndPhotographsEveryHalfHour) {
    IsruRun run;
    run.modes = {false, true};
    run.frame(delivered_state(0), ISRU_GATE_TANKER);  // camera to the plant
    run.settle(delivered_state(1));
    run.frame(delivered_state(30));  // its picture
    run.frame(delivered_state(31));  // on disk
    run.frame(delivered_state(32));  // camera to the Sabatier reactor
    run.settle(delivered_state(33));
    run.frame(delivered_state(62));  // its picture
    ASSERT_EQ(run.port.shots.size(), 2u) << "no soak picture at tick 0";
    run.frame(delivered_state(63));
    run.frame(delivered_state(64));
    run.frame(delivered_state(65));
    EXPECT_EQ(run.port.out, std::vector<std::string>{ISRU_GATE_OK_LINE}) << "printed once";
    EXPECT_FALSE(run.port.ended) << "the soak goes on";

    run.frame(delivered_state(54000));
    run.frame(delivered_state(54000));  // two frames can see the same tick
    run.frame(delivered_state(54001));
    run.frame(delivered_state(107990));
    run.frame(delivered_state(108010));  // slow frames step over the half hour's tick
    ASSERT_EQ(run.port.shots.size(), 4u) << "no third chain picture, one per half hour";
    EXPECT_EQ(run.port.shots[2], "works/screenshots/soak5h/soak_030min.png");
    EXPECT_EQ(run.port.shots[3], "works/screenshots/soak5h/soak_060min.png");
    EXPECT_TRUE(std::filesystem::is_directory("works/screenshots/soak5h"));
    EXPECT_EQ(run.port.pushed_of<cmd::CameraSetAltitude>().back().meters, 160.0);
    EXPECT_EQ(run.port.runs, 2u) << "each soak picture runs the bus first";
    const auto soak_lines = std::count_if(run.port.err.begin(), run.port.err.end(),
                                          [](const std::string& l) { return l.starts_with("SOAK: "); });
    EXPECT_EQ(soak_lines, 2);
    EXPECT_NE(std::find(run.port.err.begin(), run.port.err.end(), "SOAK: кадр получаса, тик 108010"), run.port.err.end());
    EXPECT_EQ(run.port.out.size(), 1u);
    EXPECT_FALSE(run.port.ended);
}

// In a game loaded at 111 minutes the first soak picture is the 120-minute one (no tanker yet,
// so no chain pictures either).
TEST_F(SoakFolder, ALoadedGamesSoakWaitsForTheNextHalfHour) {
    IsruRun run;
    run.modes = {false, true};
    for (uint64_t tick : {200'000u, 200'003u, 215'997u}) run.frame(delivered_state(tick));
    const auto soak_shots = [&] {
        return std::count_if(run.port.shots.begin(), run.port.shots.end(),
                             [](const std::string& p) { return p.starts_with("works/screenshots/soak5h/"); });
    };
    EXPECT_EQ(soak_shots(), 0);
    run.frame(delivered_state(216'002));
    ASSERT_EQ(soak_shots(), 1);
    EXPECT_EQ(run.port.shots.back(), "works/screenshots/soak5h/soak_120min.png");
}

}  // namespace
}  // namespace vesk::demo_gates

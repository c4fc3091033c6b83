#include "demo_gates/fuel_gate.h"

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

const WorldSnapshot NO_TANKER = tanker_snapshot(false);
const WorldSnapshot TANKER = tanker_snapshot(true);

// Each frame runs the camera commands of the frames before it, then the gate's step.
struct FuelRun {
    FuelGate g;
    FakePort port;
    CameraFrames camera{port};
    FuelRun() {
        g.enabled = true;
        g.dir = (std::filesystem::path(::testing::TempDir()) / "fueltest").string();
        port.camera = camera_over(DVec3(0.6, 0.0, 0.8), 300.0);  // far from the colony
    }
    void frame(Json state, const WorldSnapshot& snap = NO_TANKER) {
        port.state = std::move(state);
        camera.execute();
        if (gate_clock(g, 0.1f)) fuel_step(g, port, snap);
    }
    // The frames of the gate's pause (after a camera move), up to its next step.
    void settle(const Json& state) {
        for (int i = 0; i < 100 && g.pause > 0.0f; ++i) frame(state);
    }
    std::string end_line() const { return port.ended ? port.ended->line : std::string("(running)"); }
};

std::string failure(std::string_view message) {
    return fmt::format("FUELTEST_RESULT FAIL: {}; BUS_ONLY=1 SCREENSHOTS_MAX=2", message);
}

TEST(FuelGate, StatusLineEveryMinuteOfTicksAndWithoutTick) {
    struct Case {
        const char* name;
        std::optional<uint64_t> tick;  // none: the state has no tick
        bool pad;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {"tick 0", 0, true, "FUELTEST: тик 0 стадия WaitInfrastructure бак пада 0.0 пик 0.0 рейс false"},
        {"tick 3600", 3600, true, "FUELTEST: тик 3600 стадия WaitInfrastructure бак пада 0.0 пик 0.0 рейс false"},
        {"no pad", 1800, false, "FUELTEST: тик 1800 стадия WaitInfrastructure бак пада -1.0 пик 0.0 рейс false"},
    };
    for (const Case& c : cases) {
        FuelRun run;
        Json s = plant_colony_state(0);
        s["alive_own"] = 39;  // the colony is not ready: only the line
        if (c.tick) s["tick"] = *c.tick; else s.erase("tick");
        if (!c.pad) testing::drop_kind(s, "LandingPad");
        run.frame(s);
        if (c.line) {
            ASSERT_EQ(run.port.err.size(), 1u) << c.name;
            EXPECT_EQ(run.port.err[0], *c.line) << c.name;
        } else {
            EXPECT_TRUE(run.port.err.empty()) << c.name;
        }
        EXPECT_FALSE(run.port.ended) << c.name;
    }
}

// Whatever ticks the frames land on, the line comes once a minute of the world's ticks.
TEST(FuelGate, StatusLineInTheFirstFrameAtOrPastEachMinute) {
    FuelRun run;
    std::vector<std::string> expected;
    for (uint64_t tick : testing::STATUS_CADENCE_PRINTED)
        expected.push_back(fmt::format("FUELTEST: тик {} стадия WaitInfrastructure бак пада 0.0 пик 0.0 рейс false", tick));
    for (uint64_t tick : testing::STATUS_CADENCE_FRAMES) {
        Json s = plant_colony_state(tick);
        s["alive_own"] = 39;
        run.frame(s);
    }
    EXPECT_EQ(run.port.err, expected);
    EXPECT_FALSE(run.port.ended);
}

TEST(FuelGate, StateWithoutTickPrintsEveryFrameAndNeverPassesTheDeadline) {
    FuelRun run;
    run.frame(plant_colony_state(300));
    ASSERT_EQ(run.g.phase, FuelPhase::WaitTanker);
    Json s = plant_colony_state(0);
    s.erase("tick");
    run.frame(s);
    run.frame(s);
    // The gate's first frame (tick 300) gives its line, then each frame without a tick.
    const std::string no_tick = "FUELTEST: тик 0 стадия WaitTanker бак пада 0.0 пик 0.0 рейс false";
    EXPECT_EQ(run.port.err, (std::vector<std::string>{"FUELTEST: тик 300 стадия WaitInfrastructure бак пада 0.0 пик 0.0 рейс false",
                                                      no_tick, no_tick}));
    EXPECT_FALSE(run.port.ended);
}

TEST(FuelGate, EmptyStateWaitsWithItsLine) {
    FuelRun run;
    fuel_step(run.g, run.port, NO_TANKER);
    EXPECT_EQ(run.port.err, std::vector<std::string>{"FUELTEST: Query::State пуст — гейт ждёт наблюдение шины"});
    EXPECT_FALSE(run.port.ended);
}

TEST(FuelGate, ColonyNotReadyWithinItsTicksFailsWithTheBuildingList) {
    FuelRun run;
    Json s = plant_colony_state(100);
    s["alive_own"] = 39;
    entry_of(s, "Reactor")["operational"] = false;
    run.frame(s);
    EXPECT_EQ(run.g.deadline, 100u + 21600u);
    s["tick"] = 21699;
    run.frame(s);
    EXPECT_FALSE(run.port.ended) << "one tick before the deadline";
    s["tick"] = 21700;
    run.frame(s);
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->code, 1);
    EXPECT_EQ(run.port.ended->stream, ResultStream::StdErr);
    EXPECT_EQ(run.end_line(),
              failure("колония с криозаводом и падом не построена в срок: живых 39, здания [MainBase+ Warehouse+ "
                      "Fabricator+ TessFactory+ Reactor- Reactor+ Extractor+ LandingPad+ FuelPlant+ Compressor+ "
                      "Electrolyzer+ Sabatier+]"));
}

TEST(FuelGate, BuildingSummaryMarksMissingKinds) {
    const Json s = {{"own_buildings", Json::array({Json{{"operational", true}}, Json{{"kind", "Reactor"}}})}};
    EXPECT_EQ(own_buildings_summary(s), "?+ Reactor-");
    EXPECT_EQ(own_buildings_summary(Json::object()), "");
}

TEST(FuelGate, ReadyColonyGetsWaterAndTheTankerWait) {
    FuelRun run;
    run.frame(plant_colony_state(300));
    ASSERT_FALSE(run.port.ended) << run.end_line();
    EXPECT_EQ(run.g.phase, FuelPhase::WaitTanker);
    EXPECT_EQ(run.g.deadline, 300u + 4500u) << "150 s of game time from the grant";
    const auto grants = run.port.pushed_of<cmd::GrantResources>();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].faction, 0);
    EXPECT_EQ(grants[0].water, 4000.0f);
    EXPECT_EQ(grants[0].metal, 0.0f);
    EXPECT_EQ(grants[0].regolith, 0.0f);
    EXPECT_EQ(run.port.pushed[0].origin, CommandOrigin::replay());
    EXPECT_TRUE(std::filesystem::is_directory(run.g.dir));
}

TEST(FuelGate, BrokenColonyOrNoPlantFails) {
    struct Case {
        const char* name;
        void (*edit)(Json&);
        std::string message;
    };
    const Case cases[] = {
        {"unpowered", [](Json& s) { entry_of(s, "MainBase")["powered"] = false; },
         "инфраструктура: готовое здание Some(\"MainBase\") не запитано или выключено"},
    };
    for (const Case& c : cases) {
        FuelRun run;
        Json s = plant_colony_state(0);
        c.edit(s);
        run.frame(s);
        EXPECT_EQ(run.end_line(), failure(c.message)) << c.name;
    }
}

// After the grant at tick 300 the wait ends at tick 4800.
TEST(FuelGate, TankerWaitNeedsATripAndMoreThanOneKilogram) {
    struct Case {
        const char* name;
        bool tanker;
        double pad_kg;
        bool moves_on;
        std::string failure_at_deadline;
    };
    const Case cases[] = {
        {"trip and 1.5 kg", true, 1.5, true, ""},
        {"trip and 0.9 kg", true, 0.9, false, "за 150 с топливо не доехало до пада: рейс с грузом true, в баках пада 0.9 кг"},
        {"exactly 1 kg", true, 1.0, false, "за 150 с топливо не доехало до пада: рейс с грузом true, в баках пада 1.0 кг"},
        {"fuel without a trip", false, 30.0, false,
         "за 150 с топливо не доехало до пада: рейс с грузом false, в баках пада 30.0 кг"},
    };
    for (const Case& c : cases) {
        FuelRun run;
        run.frame(plant_colony_state(300));
        ASSERT_EQ(run.g.phase, FuelPhase::WaitTanker) << c.name;
        Json s = plant_colony_state(4799);
        entry_of(s, "LandingPad")["store"] = c.pad_kg;
        run.frame(s, c.tanker ? TANKER : NO_TANKER);
        if (c.moves_on) {
            EXPECT_EQ(run.g.phase, FuelPhase::ShotPlant) << c.name;
            continue;
        }
        EXPECT_FALSE(run.port.ended) << c.name << ": waits until the deadline";
        s["tick"] = 4800;
        entry_of(s, "LandingPad")["store"] = 0.0;  // the peak, not this frame's value, is reported
        run.frame(s);
        EXPECT_EQ(run.end_line(), failure(c.failure_at_deadline)) << c.name;
    }
}

// The whole course from the grant to the verdict; the hopper's tank is read at the end.
TEST(FuelGate, PicturesThenTheDeliveredAmounts) {
    struct Case {
        const char* name;
        bool hopper;
        std::string line;
    };
    const Case cases[] = {
        {"hopper on the pad", true,
         "FUELTEST_RESULT OK: танкеры доставили 12.5 кг в баки пада; бак завода 40.25 кг; бак корабля 7600 кг; "
         "BUS_ONLY=1 SCREENSHOTS_MAX=2"},
        {"hopper gone", false,
         "FUELTEST_RESULT OK: танкеры доставили 12.5 кг в баки пада; бак завода 40.25 кг; бак корабля 0 кг; "
         "BUS_ONLY=1 SCREENSHOTS_MAX=2"},
    };
    for (const Case& c : cases) {
        FuelRun run;
        run.port.shots_written = false;
        Json s = plant_colony_state(300);
        run.frame(s);
        entry_of(s, "LandingPad")["store"] = 12.5;
        entry_of(s, "FuelPlant")["store"] = 40.25;
        run.frame(s, TANKER);  // -> ShotPlant
        run.frame(s);          // the camera is sent over the plant
        EXPECT_TRUE(run.port.shots.empty()) << c.name << ": the picture waits for the camera";
        const auto focus = run.port.pushed_of<cmd::CameraFocus>();
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_NEAR(focus[0].normal.x, std::sin(55.0 / PLANET_RADIUS_M), 1e-15) << "the plant, 55 m from the pad";
        EXPECT_EQ(run.port.pushed_of<cmd::CameraSetAltitude>().at(0).meters, 45.0);
        run.settle(s);
        run.frame(s);  // the camera shows the plant: the first picture
        ASSERT_EQ(run.port.shots.size(), 1u) << c.name;
        const std::string plant_shot = (std::filesystem::path(run.g.dir) / "01_криозавод_танкер.png").string();
        EXPECT_EQ(run.port.shots[0], plant_shot);

        run.frame(s);
        EXPECT_EQ(run.port.shots.size(), 1u) << "the file is still missing: nothing else happens";
        EXPECT_EQ(run.g.phase, FuelPhase::WaitPlantShot);
        run.port.files.insert(plant_shot);
        run.frame(s);  // -> ShotPad
        run.frame(s);  // the camera is sent over the pad
        EXPECT_NEAR(run.port.pushed_of<cmd::CameraFocus>().at(1).normal.x, 0.0, 1e-15) << "the pad";
        run.settle(s);
        run.frame(s);  // the pad's picture
        ASSERT_EQ(run.port.shots.size(), 2u);
        EXPECT_EQ(run.port.shots[1], (std::filesystem::path(run.g.dir) / "02_пад_слив_топлива.png").string());
        run.port.files.insert(run.port.shots[1]);
        run.frame(s);  // -> Verify
        if (!c.hopper) s["hoppers"] = Json::array();
        entry_of(s, "LandingPad")["store"] = 3.0;  // emptied into the hopper: the peak stays
        run.frame(s);
        ASSERT_TRUE(run.port.ended) << c.name;
        EXPECT_EQ(run.port.ended->stream, ResultStream::StdOut);
        EXPECT_EQ(run.port.ended->code, 0);
        EXPECT_EQ(run.end_line(), c.line) << c.name;
    }
}

// A refused picture fails; one not yet on disk holds the gate however long it takes (no
// wall-time bound of its own: the watchdog ends a stuck run).
TEST(FuelGate, RefusedPictureFailsAndAMissingOneHoldsTheGate) {
    FuelRun refused;
    refused.port.accept_shots = false;
    Json s = plant_colony_state(300);
    refused.frame(s);
    entry_of(s, "LandingPad")["store"] = 5.0;
    refused.frame(s, TANKER);
    refused.frame(s);
    refused.settle(s);
    refused.frame(s);
    EXPECT_EQ(refused.end_line(), failure("Query::Screenshot не принял событийный кадр"));

    FuelRun lost;
    lost.port.shots_written = false;
    lost.frame(s);
    lost.frame(s, TANKER);
    lost.frame(s);
    lost.settle(s);
    lost.frame(s);
    ASSERT_EQ(lost.port.shots.size(), 1u);
    lost.frame(s);
    lost.port.clock += std::chrono::hours(2);
    lost.frame(s);
    EXPECT_FALSE(lost.port.ended) << lost.end_line();
    EXPECT_EQ(lost.g.phase, FuelPhase::WaitPlantShot);
}

// The wait for the camera ends 10 s of frame time after the move: a view the camera cannot
// take (its floor above the 45 m asked for) fails with what it shows.
TEST(FuelGate, ACameraThatNeverShowsTheViewFailsAfterTenSeconds) {
    FuelRun run;
    run.camera.lowest_m = 60.0;
    Json s = plant_colony_state(300);
    run.frame(s);
    entry_of(s, "LandingPad")["store"] = 5.0;
    run.frame(s, TANKER);  // -> ShotPlant
    run.frame(s);          // the camera is sent over the plant
    for (int i = 0; i < 95; ++i) run.frame(s);
    EXPECT_FALSE(run.port.ended) << run.end_line();
    for (int i = 0; i < 10 && !run.port.ended; ++i) run.frame(s);
    EXPECT_EQ(run.end_line(), failure("камера не показала вид за 10 с: высота 60.0 м вместо 45.0 м, фокус в 0.0 м от цели "
                                      "(01_криозавод_танкер.png)"));
    EXPECT_TRUE(run.port.shots.empty());
}

// Each picture is asked only once the camera shows the view its move asked for: the moves run
// with the next frame's executor, so a picture asked with them would show the view before.
TEST(FuelGate, EachPictureShowsTheViewItsCameraMoveAskedFor) {
    FuelRun run;
    Json s = plant_colony_state(300);
    entry_of(s, "LandingPad")["store"] = 12.5;
    for (uint64_t tick = 300; tick < 2000 && !run.port.ended; tick += 7) {
        s["tick"] = tick;
        run.frame(s, TANKER);
    }
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->code, 0) << run.end_line();
    ASSERT_EQ(run.camera.shown.size(), 2u);
    const DVec3 plant(std::sin(55.0 / PLANET_RADIUS_M), 0.0, std::cos(55.0 / PLANET_RADIUS_M));
    const DVec3 pad(0.0, 0.0, 1.0);
    EXPECT_LT(vesk::ground_distance_m(camera_focus(run.camera.shown[0]), plant), 0.01) << "01: the plant";
    EXPECT_EQ(run.camera.shown[0].altitude_m, 45.0);
    EXPECT_LT(vesk::ground_distance_m(camera_focus(run.camera.shown[1]), pad), 0.01) << "02: the pad";
    EXPECT_EQ(run.camera.shown[1].altitude_m, 45.0);
}

}  // namespace
}  // namespace vesk::demo_gates

/*
 * Steps the hopper gate through a scripted colony and checks what it prints, pushes and
 * photographs. Boarding and launch each count when two separate inputs agree: the model's tool
 * call, fed in through note_model_command, and the colony state copied into the fake port before
 * the step. Tests change one without the other to show that one alone is not enough. Game time is
 * the tick in that state, so a test jumps straight to either side of a limit. Pushed camera
 * commands do not move the fake camera, so tests set its height themselves.
 */
#include "demo_gates/llm_hop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "fake_port.h"
#include "seeded_colony_json.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;
using testing::own_hopper;
using testing::seeded_colony_state;

// One gate over a scripted colony of the model's side; `state` answers the next frames.
struct LlmRun {
    FakePort port;
    LlmHopGate gate;
    // Edits here reach the gate at the next frame(), which copies the whole state into the port.
    // The colony starts at tick 200, the base of the boarding deadline.
    Json state = seeded_colony_state(200);

    LlmRun() {
        gate.enabled = true;
        gate.dir = (std::filesystem::path(::testing::TempDir()) / "llmhop").string();
        // Already the height the gate asks for in the boarding picture, so tests about other
        // things do not wait for the camera.
        port.camera.altitude_m = 300.0;
    }
    void frame() {
        port.state = state;
        llm_hop_step(gate, port, 0.1f);
    }
    void at_tick(uint64_t tick) {
        state["tick"] = tick;
        frame();
    }
    // Changes what the state reports and nothing else: without the matching model_boards() or
    // model_launches() the gate stays on its step. The tests use state 0 on the pad and 1 in
    // flight.
    void hopper(uint8_t st, uint32_t passengers, double eta_s = 0.0) {
        own_hopper(state)["state"] = st;
        own_hopper(state)["passengers"] = passengers;
        own_hopper(state)["eta_s"] = eta_s;
    }
    // The model's own tool calls, as the frame hands them over.
    void model_boards() { gate.note_model_command(0, cmd::HopperBoard{0, 7, {}}); }
    void model_launches() { gate.note_model_command(0, cmd::HopperLaunch{}); }

    // Through the boarding picture: step 4 from `tick` + 1 on.
    void boarded_and_shot(uint64_t tick = 300) {
        frame();
        hopper(0, 3);
        model_boards();
        // The gate accepts the boarding at `tick` - 30, takes the picture 30 ticks later and finds
        // its file in the next frame: 270, 300 and 301 by default. `tick` - 30 has to come before
        // the boarding deadline of 9200.
        at_tick(tick - 30);
        at_tick(tick);
        at_tick(tick + 1);
    }
    std::string end_line() const { return port.ended ? port.ended->line : std::string("(running)"); }
    static std::string fail_line(std::string_view m) {
        return "LLMHOPTEST_RESULT FAIL: " + std::string(m) + " MODEL_TOOLS=0 BUS_ONLY=1";
    }
    std::string picture(const char* name) const { return (std::filesystem::path(gate.dir) / name).string(); }
};

TEST(LlmHopGate, TheModelBoardsAndLaunchesAndBothArePhotographed) {
    LlmRun run;
    run.frame();
    ASSERT_EQ(run.port.err, (std::vector<std::string>{"LLMHOPTEST 1: BUS подтвердил полную колонию — 40 тессарин, 9 зданий, "
                                                      "энергия +200, вода 500.0; ждём tool модели"}));
    ASSERT_EQ(run.port.pushed.size(), 3u);
    EXPECT_EQ(std::get<cmd::SelectBuilding>(run.port.pushed[0].command).idx, 7u);
    EXPECT_EQ(std::get<cmd::CameraSetAltitude>(run.port.pushed[2].command).meters, 300.0);

    run.hopper(0, 3);
    run.at_tick(250);
    EXPECT_EQ(run.gate.step, 1u) << "a boarded hopper without the model's tool call does not count";
    run.model_boards();
    run.at_tick(251);
    EXPECT_EQ(run.port.err.back(), "LLMHOPTEST 2: модель реально погрузила 3 тессарин; камера базы 300 м — BUS");
    EXPECT_EQ(run.port.pushed.size(), 6u);

    run.at_tick(280);
    EXPECT_TRUE(run.port.shots.empty()) << "30 ticks for the camera";
    run.at_tick(281);
    EXPECT_EQ(run.port.shots, (std::vector<std::string>{run.picture("01_model_boarded.png")}));
    run.at_tick(282);
    EXPECT_EQ(run.port.err.back(), "LLMHOPTEST 3: кадр погрузки сохранён; ждём hopper_launch модели");

    // 48.25 is exact in binary and the tie rounds to the even digit, hence 48.2 in the expected
    // lines.
    run.hopper(1, 3, 48.25);
    run.at_tick(400);
    EXPECT_EQ(run.gate.step, 4u) << "a flight without the model's launch does not count";
    run.model_launches();
    run.at_tick(401);
    EXPECT_EQ(run.port.err.back(), "LLMHOPTEST 4: модель реально запустила хоппер — борт 3, ETA 48.2 с");
    EXPECT_EQ(std::get<cmd::CameraSetAltitude>(run.port.pushed.back().command).meters, 10000.0);

    // The flight was accepted at 401. The focus is pushed again 120 ticks later, at 521, and the
    // picture follows 30 ticks after that, at 551.
    run.port.camera.altitude_m = 10000.0;
    run.at_tick(520);
    const size_t before_refocus = run.port.pushed.size();
    run.at_tick(521);
    ASSERT_EQ(run.port.pushed.size(), before_refocus + 1);
    EXPECT_TRUE(std::holds_alternative<cmd::CameraFocus>(run.port.pushed.back().command));
    run.at_tick(550);
    EXPECT_EQ(run.port.shots.size(), 1u);
    run.at_tick(551);
    EXPECT_EQ(run.port.shots.back(), run.picture("02_model_in_flight.png"));

    // Changed after the picture to show that the result takes the fuel from the last frame:
    // 7123.46 prints as 7123.5.
    own_hopper(run.state)["fuel_kg"] = 7123.46;
    run.at_tick(552);
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->line,
              "LLMHOPTEST_RESULT OK: FULL_COLONY=1 MODEL_TOOLS=2 BOARD=1 LAUNCH=1 PASSENGERS=3 FUEL=7123.5 ETA=48.2 "
              "CAMERA_QUERY=1 SCREENSHOTS=2 BUS_ONLY=1");
    EXPECT_EQ(run.port.ended->code, EXIT_OK);
    EXPECT_EQ(run.port.ended->file, "llmhop_result.txt");
    EXPECT_EQ(run.port.ended->folder, run.gate.dir);
    // The model's calls enter through note_model_command and not through the port, so a pushed
    // name starting with "Hopper" would be the gate's own.
    for (const auto& r : run.port.pushed)
        EXPECT_TRUE(command_name(r.command).rfind("Hopper", 0) != 0) << "the gate never commands the hopper";
}

TEST(LlmHopGate, ALaunchBeforeTheBoardingPictureFails) {
    LlmRun run;
    run.frame();
    run.hopper(0, 3);
    run.model_boards();
    run.at_tick(250);
    run.model_launches();
    run.hopper(1, 3, 40.0);
    // The boarding picture is due now, 30 ticks after 250, but the early launch is checked first,
    // so the run fails without a picture.
    run.at_tick(280);
    EXPECT_EQ(run.end_line(), LlmRun::fail_line("модель запустила корабль до доказательного кадра погрузки"));
    EXPECT_TRUE(run.port.shots.empty());
}

TEST(LlmHopGate, TheModelHas9000TicksToBoard) {
    struct Case {
        const char* name;
        void (*script)(LlmRun&);
    };
    // Each script leaves out at least one part of the boarding condition: a call from the model's
    // own side, passengers aboard, or a hopper still on the pad.
    const Case cases[] = {
        {"no board at all", [](LlmRun&) {}},
        {"the other side's board", [](LlmRun& r) { r.gate.note_model_command(1, cmd::HopperBoard{1, 7, {}}); }},
        {"board seen, nobody aboard", [](LlmRun& r) { r.model_boards(); }},
        {"aboard but gone from the pad", [](LlmRun& r) { r.model_boards(), r.hopper(2, 3); }},
    };
    for (const Case& c : cases) {
        LlmRun run;
        run.frame();  // tick 200: the model's deadline is 9200
        c.script(run);
        run.at_tick(9199);
        EXPECT_FALSE(run.port.ended) << c.name;
        run.at_tick(9200);
        EXPECT_EQ(run.end_line(), LlmRun::fail_line("модель не выполнила успешный hopper_board за 300 с")) << c.name;
    }
}

TEST(LlmHopGate, TheLaunchDeadlineCountsFromTheBoardingPicture) {
    LlmRun run;
    run.boarded_and_shot(5000);
    ASSERT_EQ(run.gate.step, 4u);
    // The file was found at 5001, so the launch deadline is 14001, well past the 9200 that applied
    // to boarding.
    run.at_tick(5001 + 8999);
    EXPECT_FALSE(run.port.ended);
    run.at_tick(5001 + 9000);
    EXPECT_EQ(run.end_line(), LlmRun::fail_line("модель не выполнила успешный hopper_launch за 300 с"));
}

TEST(LlmHopGate, TheFlightNeedsAnEtaAboveOneSecond) {
    struct Case {
        double eta;
        bool launches;
    };
    // The limit is strict: an ETA of exactly 1.0 leaves the gate at step 4, while 1.01 moves it to
    // 5. It is checked again when the picture is due, where the run below has dropped from 30 to
    // 1.0.
    for (const Case c : {Case{1.0, false}, Case{0.0, false}, Case{1.01, true}}) {
        LlmRun run;
        run.boarded_and_shot();
        run.model_launches();
        run.hopper(1, 3, c.eta);
        run.at_tick(310);
        EXPECT_EQ(run.gate.step, c.launches ? 5u : 4u) << c.eta;
    }

    LlmRun late;
    late.boarded_and_shot();
    late.model_launches();
    late.hopper(1, 3, 30.0);
    late.at_tick(310);
    late.at_tick(430);
    own_hopper(late.state)["eta_s"] = 1.0;
    late.at_tick(460);
    EXPECT_EQ(late.end_line(), LlmRun::fail_line("полёт закончился до доказательного кадра"));
}

TEST(LlmHopGate, TheFlightPictureWaitsForTheCameraWithin750M) {
    struct Case {
        double altitude;
        bool shoots;
    };
    // Measured from the 10000 m asked for, 10749 and 9251 are 749 m off and shoot, while 10751 is
    // 751 m off and does not. Being too far makes the gate wait rather than fail.
    for (const Case c : {Case{10749.0, true}, Case{9251.0, true}, Case{10751.0, false}, Case{300.0, false}}) {
        LlmRun run;
        run.boarded_and_shot();
        run.model_launches();
        run.hopper(1, 3, 30.0);
        run.at_tick(310);
        run.at_tick(430);
        run.port.camera.altitude_m = c.altitude;
        run.at_tick(460);
        EXPECT_EQ(run.port.shots.size(), c.shoots ? 2u : 1u) << c.altitude;
        EXPECT_FALSE(run.port.ended) << c.altitude;
    }
}

TEST(LlmHopGate, TheBoardingPictureWaitsForTheCameraWithin20M) {
    struct Case {
        double altitude;
        bool shoots;
    };
    for (const Case c : {Case{281.0, true}, Case{319.0, true}, Case{279.0, false}, Case{10000.0, false}}) {
        LlmRun run;
        run.port.camera.altitude_m = c.altitude;
        run.frame();
        run.hopper(0, 2);
        run.model_boards();
        run.at_tick(250);
        run.at_tick(280);
        EXPECT_EQ(run.port.shots.size(), c.shoots ? 1u : 0u) << c.altitude;
    }
}

TEST(LlmHopGate, MissingAnswersFailWithTheirStepsMessages) {
    LlmRun no_state;
    no_state.port.state.reset();
    // Called directly because frame() would copy `state` back into the port and the query would
    // have an answer again.
    llm_hop_step(no_state.gate, no_state.port, 0.1f);
    EXPECT_EQ(no_state.end_line(), LlmRun::fail_line("Query::State не видит колонию модели"));

    LlmRun broken;
    // A balance that is not positive fails in the first frame, whereas too few colonists make the
    // gate wait at step 0.
    broken.state["power_balance"] = -3.0;
    broken.frame();
    EXPECT_EQ(broken.end_line(), LlmRun::fail_line("инфраструктурный гейт: энергобаланс не положительный: -3"));

    LlmRun lost;
    lost.frame();
    lost.state["hoppers"] = Json::array();
    lost.at_tick(201);
    EXPECT_EQ(lost.end_line(), LlmRun::fail_line("Query::State потерял хоппер до погрузки"));

    LlmRun refused;
    refused.port.accept_shots = false;
    refused.frame();
    refused.hopper(0, 2);
    refused.model_boards();
    refused.at_tick(250);
    refused.at_tick(280);
    EXPECT_EQ(refused.end_line(), LlmRun::fail_line("Query::Screenshot не принял кадр"));
}

// No wall-time bounds of their own: waits without a tick limit last however long they take (the
// watchdog ends a stuck run).
TEST(LlmHopGate, WaitsWithoutTheirOwnLimitHaveNoWallTimeBound) {
    LlmRun colony;
    colony.state["alive_own"] = 12;
    colony.frame();
    // The two hours pass on the port's clock while the tick stays at 200, so a limit in wall time
    // would show up here.
    colony.port.clock += std::chrono::hours(2);
    colony.frame();
    EXPECT_FALSE(colony.port.ended) << colony.end_line();
    EXPECT_EQ(colony.gate.step, 0u);

    LlmRun picture;
    picture.port.shots_written = false;
    picture.boarded_and_shot();
    const uint32_t waiting = picture.gate.step;
    picture.port.clock += std::chrono::hours(2);
    picture.at_tick(302);
    EXPECT_FALSE(picture.port.ended) << picture.end_line();
    EXPECT_EQ(picture.gate.step, waiting);
}

TEST(LlmHopGate, NothingRunsOutsideThePlayingView) {
    LlmRun run;
    run.port.view.playing = false;
    run.frame();
    EXPECT_TRUE(run.port.err.empty());
    EXPECT_TRUE(run.port.pushed.empty());
    EXPECT_EQ(run.gate.step, 0u);
}

}  // namespace
}  // namespace vesk::demo_gates

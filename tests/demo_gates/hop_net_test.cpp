/*
 * Checks the gate which proves that hopper commands do nothing in a network match. The gate waits
 * for a ready colony, selects the pad and sets the camera, settles 15 ticks, pushes six hopper
 * commands, waits 30 ticks more, and then demands an unchanged hopper before it takes its picture
 * and reports. NetRun holds the colony JSON that the fake port answers with; a test edits it
 * between ticks and reads the pushed commands and the result line from the port. Nearly all the
 * tests share one timetable: start at tick 100, commands at 115, final check at 145.
 */
#include "demo_gates/hop_net.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "fake_port.h"
#include "geo/sphere.h"
#include "seeded_colony_json.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;
using testing::own_hopper;
using testing::seeded_colony_state;

constexpr const char* UI_PLAIN = R"([{"id":"HudToggle"},{"id":"BuildReactor"}])";
constexpr const char* UI_PAD_FLY = R"([{"id":"HudToggle"},{"id":"PadFly"}])";

// One gate on a scripted network colony: `state` is what the next frames answer.
struct NetRun {
    FakePort port;
    HopNetGate gate;
    Json state;

    explicit NetRun(uint64_t tick = 100, uint8_t side = 0) : state(seeded_colony_state(tick, side)) {
        gate.enabled = true;
        gate.dir = (std::filesystem::path(::testing::TempDir()) / "hopnet").string();
        port.ui_list = Json::parse(UI_PLAIN);
        port.camera.altitude_m = 300.0;
    }
    // Overwrites port.state with `state`, so edits belong in `state`. A test that needs the port
    // to answer nothing has to call hop_net_step itself.
    void frame() {
        port.state = state;
        hop_net_step(gate, port, 0.1f);
    }
    void at_tick(uint64_t tick) {
        state["tick"] = tick;
        frame();
    }
    std::string end_line() const { return port.ended ? port.ended->line : std::string("(running)"); }
    // Builds the complete result line, so the failure tests compare the prefix and the ending as
    // well as the message.
    std::string fail_line(std::string_view message) const {
        return "HOPNETTEST_RESULT FAIL: " + std::string(message) + " BUS_ONLY=1";
    }
};

TEST(HopNetGate, BlockedCommandsEndWithThePictureAndTheResultFile) {
    NetRun run(100);
    run.frame();
    ASSERT_EQ(run.port.err, (std::vector<std::string>{
        "HOPNETTEST 1: BUS подтвердил 9 зданий, 40 тессарин, энергию +200, воду 500.0; пад выбран, камера базы 300 м"}));
    ASSERT_EQ(run.port.pushed.size(), 3u);
    EXPECT_EQ(std::get<cmd::SelectBuilding>(run.port.pushed[0].command).idx, 7u);
    EXPECT_TRUE(std::holds_alternative<cmd::CameraFocus>(run.port.pushed[1].command));
    EXPECT_EQ(std::get<cmd::CameraSetAltitude>(run.port.pushed[2].command).meters, 300.0);
    EXPECT_EQ(run.port.pushed[0].origin, CommandOrigin::system());
    EXPECT_EQ(run.port.runs, 1u) << "the executor runs at once";

    // The colony was ready at tick 100, so 114 is one tick short of the 15-tick settle and 115 is
    // the first that may send the commands.
    run.at_tick(114);
    EXPECT_EQ(run.port.pushed.size(), 3u) << "a colony ready at once still settles 15 ticks";
    run.at_tick(115);
    ASSERT_EQ(run.port.pushed.size(), 9u);
    const std::vector<std::string_view> kinds = {"HopperBoard", "HopperLaunch", "HopperUnload",
                                                 "HopperCockpit", "HopperCtl", "HopperCockpitExit"};
    // The first three entries are the pad selection and the two camera commands, so the hopper
    // commands start at index 3 and their order is checked too.
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(command_name(run.port.pushed[3 + i].command), kinds[i]);
    const auto board = run.port.pushed_of<cmd::HopperBoard>().at(0);
    EXPECT_EQ(board.pad_idx, 7u);
    EXPECT_TRUE(board.ids.empty());
    const auto ctl = run.port.pushed_of<cmd::HopperCtl>().at(0);
    EXPECT_EQ((std::array{ctl.turn, ctl.pitch, ctl.roll, ctl.throttle, ctl.rcs}),
              (std::array{0.2f, 0.2f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(run.port.runs, 2u);
    EXPECT_EQ(run.port.err.back(), "HOPNETTEST 2: все шесть команд хоппера поданы через BUS");

    run.at_tick(144);
    EXPECT_TRUE(run.port.shots.empty()) << "the world settles 30 ticks after the commands";
    run.at_tick(145);
    const std::string picture = (std::filesystem::path(run.gate.dir) / "network_hopper_blocked.png").string();
    EXPECT_EQ(run.port.shots, (std::vector<std::string>{picture}));
    EXPECT_FALSE(run.port.ended);

    // The picture was requested at 145; the result comes on a later frame, once the file is found.
    run.at_tick(146);
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->line,
              "HOPNETTEST_RESULT OK: FULL_COLONY=1 TESSARINS=40 POWER_POSITIVE=1 UI_HIDDEN=1 COMMANDS_BLOCKED=6 "
              "CAMERA_QUERY=1 SCREENSHOT=" + picture + " BUS_ONLY=1");
    EXPECT_EQ(run.port.ended->code, EXIT_OK);
    EXPECT_EQ(run.port.ended->stream, ResultStream::StdErr);
    EXPECT_EQ(run.port.ended->folder, run.gate.dir);
    EXPECT_EQ(run.port.ended->file, "hopnet_result.txt");
}

// The colony belongs to side 1 here, and the six commands must carry that side. A gate that fell
// back on side 0 would address a hopper that is not its own, and the block would not be put to the
// test.
TEST(HopNetGate, TheLocalSidesHopperIsCommandedOnTheSide1Peer) {
    NetRun run(100, 1);
    run.frame();
    run.at_tick(115);
    const auto& pushed = run.port.pushed;
    ASSERT_EQ(pushed.size(), 9u);
    EXPECT_EQ(run.port.pushed_of<cmd::HopperBoard>().at(0).faction, 1);
    EXPECT_EQ(run.port.pushed_of<cmd::HopperLaunch>().at(0).faction, 1);
    EXPECT_EQ(run.port.pushed_of<cmd::HopperUnload>().at(0).faction, 1);
    EXPECT_EQ(run.port.pushed_of<cmd::HopperCockpit>().at(0).faction, 1);
    EXPECT_EQ(run.port.pushed_of<cmd::HopperCtl>().at(0).faction, 1);
    EXPECT_EQ(run.port.pushed_of<cmd::HopperCockpitExit>().at(0).faction, 1);
}

TEST(HopNetGate, TheLaunchTargetLies20KmAlongTheGround) {
    for (const Vec3 n : {Vec3{0.0, 0.0, 1.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.6, 0.0, 0.8}, Vec3{0.0, -0.95, 0.3122499}}) {
        const double len = std::hypot(n[0], n[1], n[2]);
        // The inputs are rounded decimals, so they are normalised first; otherwise their own error
        // in length would mix into the result.
        const Vec3 unit{n[0] / len, n[1] / len, n[2] / len};
        const Vec3 t = hop_net_launch_target(unit);
        EXPECT_NEAR(std::hypot(t[0], t[1], t[2]), 1.0, 1e-12);
        // The target is the normalised sum of the position and a tangent step, so the real angle
        // is the arctangent of the step and slightly smaller. With 20000 / 0.0059005753 = 3389500
        // m as radius, the arc is about 0.23 m short of 20 km, which the 1 m tolerance covers.
        EXPECT_NEAR(ground_distance_m(unit, t), 20000.0, 1.0) << unit[0] << "," << unit[1] << "," << unit[2];
    }
}

TEST(HopNetGate, TheLaunchTargetUsesTheWholeAngleOf20Km) {
    // Pins the described launch formula, every digit: normalise(p + 0.005900575306092344·east),
    // compared exactly. Not a distance check: the shortened angle 0.0059005753 would move the
    // target only about 0.02 mm, which no tolerance on the ground distance would notice.
    for (const Vec3 n : {Vec3{0.0, 0.0, 1.0}, Vec3{0.6, 0.0, 0.8}}) {
        const DVec3 p{n[0], n[1], n[2]};
        const DVec3 want = glm::normalize(p + 0.005900575306092344 * tangent_basis(p).east);
        const Vec3 t = hop_net_launch_target(n);
        // Exact equality works because the expected value is built with the same double
        // operations. Rearranging the formula in the gate could change the last bit and fail here,
        // even though the target would be just as good.
        EXPECT_EQ((std::array{t[0], t[1], t[2]}), (std::array{want.x, want.y, want.z})) << n[0] << "," << n[2];
    }
}

TEST(HopNetGate, TheCameraMustStandWithin20MOf300M) {
    struct Case {
        double altitude;
        bool passes;
    };
    // Allowed is 300 m give or take 20: 281 and 319 are 19 m off and pass, while 279 is 21 m off
    // and 320.5 is 20.5 m off.
    for (const Case c : {Case{281.0, true}, Case{319.0, true}, Case{279.0, false}, Case{320.5, false}, Case{0.0, false}}) {
        NetRun run;
        run.port.camera.altitude_m = c.altitude;
        run.frame();
        run.at_tick(115);
        if (c.passes) {
            EXPECT_FALSE(run.port.ended) << c.altitude << ": " << run.end_line();
            EXPECT_EQ(run.port.pushed.size(), 9u) << c.altitude;
        } else {
            // The camera is judged after the settle and before the commands, so a failure leaves
            // just the three set-up commands in the list.
            EXPECT_EQ(run.end_line(), run.fail_line("Query::CameraPose не подтвердил высоту базы 300 м")) << c.altitude;
            EXPECT_EQ(run.port.pushed.size(), 3u) << "no hopper command after a failed check";
        }
    }
}

TEST(HopNetGate, AHopperButtonInTheListFailsBeforeAndAfterTheCommands) {
    NetRun before;
    before.port.ui_list = Json::parse(UI_PAD_FLY);
    before.frame();
    before.at_tick(115);
    EXPECT_EQ(before.end_line(), before.fail_line("в сетевом матче видна хотя бы одна кнопка хоппера"));
    EXPECT_EQ(before.port.ended->file, "hopnet_result.txt");
    EXPECT_EQ(before.port.ended->code, EXIT_FAIL);

    NetRun after;
    after.frame();
    after.at_tick(115);
    // The button appears after the commands were sent, so the first check has passed and the
    // second one, at tick 145, has to find it. It has its own message and comes before the
    // picture.
    after.port.ui_list = Json::parse(UI_PAD_FLY);
    after.at_tick(145);
    EXPECT_EQ(after.end_line(), after.fail_line("кнопки хоппера появились после ожидания"));
    EXPECT_TRUE(after.port.shots.empty());
}

TEST(HopNetGate, AnyObeyedCommandFailsTheGate) {
    constexpr const char* CHANGED = "локальный sim изменился от заблокированной hopper-команды";
    struct Case {
        const char* name;
        void (*change)(Json& hopper);
        const char* message;
    };
    // Each case alters one field between the commands and the final check, so a comparison that
    // left out that field would let its case through. Fuel of 7590 kg still counts as a ready
    // hopper, which is why that case gets the message about a change and not the one about the
    // colony.
    const Case cases[] = {
        {"eta alone", [](Json& h) { h["eta_s"] = 12.5; }, CHANGED},
        {"fuel", [](Json& h) { h["fuel_kg"] = 7590.0; }, CHANGED},
        {"passengers", [](Json& h) { h["passengers"] = 3; }, CHANGED},
        {"position", [](Json& h) { h["normal"] = testing::normal_at(5.0); }, CHANGED},
        {"throttle", [](Json& h) { h["throttle"] = 1.0; }, CHANGED},
        // A launched hopper no longer makes the colony ready: the colony check speaks first.
        {"state", [](Json& h) { h["state"] = 1; }, "после hopper-команд: хоппер не готов на паде: state=1, fuel=7600.0"},
    };
    for (const Case& c : cases) {
        NetRun run;
        run.frame();
        run.at_tick(115);
        c.change(own_hopper(run.state));
        run.at_tick(145);
        EXPECT_EQ(run.end_line(), run.fail_line(c.message)) << c.name;
        EXPECT_TRUE(run.port.shots.empty()) << c.name;
    }
}

TEST(HopNetGate, AColonyNotReadyWithin90TicksFails) {
    NetRun run(500);
    run.state["alive_own"] = 39;
    run.frame();
    // The wait is counted from the first reading at tick 500, not from zero: 500 + 90 = 590 is the
    // failing tick and 589 the last one allowed.
    run.at_tick(589);
    EXPECT_FALSE(run.port.ended) << "waits up to 90 ticks from the first reading";
    EXPECT_TRUE(run.port.err.empty());
    run.at_tick(590);
    EXPECT_EQ(run.end_line(),
              run.fail_line("предусловие кадра не выполнено: нет 9 зданий, 40 тессарин или готового хоппера"));
}

TEST(HopNetGate, BrokenOrMissingStatesFailWithTheirStepsMessages) {
    NetRun no_state;
    no_state.port.state.reset();
    // Called directly because frame() would put the state back into the port.
    hop_net_step(no_state.gate, no_state.port, 0.1f);
    EXPECT_EQ(no_state.end_line(), no_state.fail_line("Query::State не видит сетевую колонию"));

    NetRun no_tick;
    no_tick.state.erase("tick");
    // Uses frame() and not at_tick(), which would write the missing tick again.
    no_tick.frame();
    EXPECT_EQ(no_tick.end_line(), no_tick.fail_line("Query::State не вернул сетевой tick"));

    NetRun unpowered;
    unpowered.state["power_balance"] = 0.0;
    unpowered.frame();
    // A zero balance fails on the first frame, unlike a missing inhabitant, for whom the gate
    // waits up to 90 ticks. Zero itself does not count as positive.
    EXPECT_EQ(unpowered.end_line(), unpowered.fail_line("предусловие кадра: энергобаланс не положительный: 0"));

    NetRun hopper_lost;
    hopper_lost.frame();
    hopper_lost.state["hoppers"] = Json::array();
    hopper_lost.at_tick(115);
    EXPECT_EQ(hopper_lost.end_line(), hopper_lost.fail_line("Query::State потерял хоппер перед сетевым блоком"));

    // The colony is judged at the deadline only: a building down while the world settles is
    // no failure once it stands again.
    NetRun flicker;
    flicker.frame();
    flicker.at_tick(115);
    flicker.state["alive_own"] = 12;
    flicker.at_tick(130);
    own_hopper(flicker.state)["state"] = 1;
    flicker.at_tick(131);
    // Replacing the whole state repairs both faults at once, the 12 inhabitants and the hopper's
    // state, so the check at 145 finds the colony as it was before the commands.
    flicker.state = seeded_colony_state(144);
    flicker.at_tick(144);
    EXPECT_FALSE(flicker.port.ended) << flicker.end_line();
    flicker.at_tick(145);
    EXPECT_EQ(flicker.port.shots.size(), 1u) << flicker.end_line();

    NetRun colony_lost;
    colony_lost.frame();
    colony_lost.at_tick(115);
    colony_lost.state["alive_own"] = 12;
    colony_lost.at_tick(145);
    EXPECT_EQ(colony_lost.end_line(),
              colony_lost.fail_line("после hopper-команд разрушилось предусловие полной колонии"));
}

// No wall-time bounds of its own: the picture and the settling waits last however long they
// take (the watchdog ends a stuck run).
TEST(HopNetGate, PictureAndSettlingWaitsHaveNoWallTimeBound) {
    NetRun run;
    run.port.shots_written = false;
    run.frame();
    run.at_tick(115);
    run.at_tick(145);
    ASSERT_EQ(run.port.shots.size(), 1u);
    run.at_tick(146);
    run.port.clock += std::chrono::hours(2);
    run.at_tick(147);
    EXPECT_FALSE(run.port.ended) << run.end_line();
    // The files set stands in for the disk: adding the requested path is what lets the gate see
    // its picture, and the next frame ends the run.
    run.port.files.insert(run.port.shots[0]);
    run.at_tick(148);
    ASSERT_TRUE(run.port.ended) << "the picture on disk ends the gate";
    EXPECT_EQ(run.port.ended->code, 0);

    NetRun settling;
    settling.frame();
    settling.at_tick(110);
    settling.port.clock += std::chrono::hours(2);
    // The tick stays at 110, short of 115, while two hours pass on the clock. The settle counts
    // ticks, so the gate neither fails nor moves on.
    settling.at_tick(110);
    EXPECT_FALSE(settling.port.ended) << settling.end_line();
}

}  // namespace
}  // namespace vesk::demo_gates

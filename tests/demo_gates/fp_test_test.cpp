/*
 * Steps the first-person gate frame by frame against a scripted port, so no game has to run.
 * FirstPerson owns the port, the gate record and the answers that change during a run: the
 * avatar's view, the pose of unit #0 and the selection. A test alters one of these, runs frames
 * through fp_test_step, then reads the gate's step and what the port recorded. The helpers rely on
 * exact frame counts, so a changed delay in the gate shifts the steps they expect.
 */
#include "demo_gates/fp_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "colony_state.h"
#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;
using testing::fresh_folder;

// A point `m` metres along the ground from the north pole, towards +x.
DVec3 along(double m) {
    // Arc length over radius is the angle in radians, so the ground distance from along(0.0) to
    // along(12.0) is the 12.0 m that the progress line reports.
    const double a = m / PLANET_RADIUS_M;
    return {std::sin(a), 0.0, std::cos(a)};
}

// The script captures this, so a FirstPerson must stay where it was built: a copy's port would go
// on reading the first object's fields.
struct FirstPerson {
    FakePort port;
    FpTestGate g;
    AvatarView avatar = AvatarView::None;
    std::optional<DVec3> unit_at = along(0.0);  // none: unit #0 has no pose
    uint64_t selected = 0;

    explicit FirstPerson(const std::string& name) {
        g.enabled = true;
        g.dir = fresh_folder(name).string();
        // FakePort starts with a playing view; this one puts the gate before the game, and tests
        // set playing_view() when the game is to begin.
        port.view = ScreenView{};
        port.answer = [this](const Query& q) -> std::optional<Reply> {
            if (std::holds_alternative<query::UnitPose>(q)) {
                // A reply of another kind than Pose stands for a missing pose.
                if (!unit_at) return reply::Unit{};
                return reply::Pose{*unit_at, 0.0, 0.0, 0.0};
            }
            if (std::holds_alternative<query::State>(q))
                return reply::State{Json{{"tick", 10}, {"selected", selected}}.dump()};
            // Left to FakePort's own answers: pictures are accepted and their files exist at once.
            return std::nullopt;
        };
    }
    void frame(float dt = 0.125f) { fp_test_step(g, port, dt, avatar); }
    // Frames of 1/8 s, exact in binary, so the sums hit the limits exactly.
    void frames(float seconds, float dt = 0.125f) {
        // The frame at t == seconds is not run: 1.375 gives 11 frames, 1.5 gives 12 and 4.125
        // gives 33.
        for (float t = 0.0f; t < seconds; t += dt) frame(dt);
    }
    std::string shot(std::string_view name) const { return (std::filesystem::path(g.dir) / name).string(); }
    std::string ended_line() const { return port.ended ? port.ended->line : std::string("(running)"); }

    // Play, the game, the selection and the eye button: the gate waits for the first-person view.
    void into_first_person() {
        // The first frame presses Play, the second sees the game, twelve more make the 1.5 s pause
        // before Select, and the last finds the selection and presses the eye button. A failed
        // ASSERT ends only this helper; the calling test runs on.
        frame();
        port.view = testing::playing_view();
        frame();
        frames(1.5f);
        selected = 1;
        frame();
        ASSERT_EQ(g.step, 4u) << ended_line();
    }
    // Driving in the head: the drive takes a little over four seconds.
    void drive(double to_m) {
        // Needs the gate at step 4. The first Driving frame must come before unit_at moves, since
        // the start pose is taken by then; 33 frames then cover the drive and the last one
        // measures the shift. Pass at least 5 m, or the gate ends there with its failure line.
        avatar = AvatarView::Driving;
        frame();
        unit_at = along(to_m);
        frames(4.125f);
        ASSERT_EQ(g.step, 6u);
        frame();
    }
};

// Walks the course up to the eye button by hand instead of through into_first_person(), to check
// the frames between the steps as well.
TEST(FpTest, EntersDrivesFiresLeavesAndClosesThroughTheQuitFlag) {
    FirstPerson f("fptest_run");
    f.frame();
    EXPECT_EQ(f.port.pushed_of<cmd::UiPress>().at(0).id, UiButton(UiButton::MenuPlay));
    EXPECT_TRUE(std::filesystem::is_directory(f.g.dir));
    f.frames(3.0f);
    EXPECT_EQ(f.g.step, 1u) << "no game yet: no time-out";
    f.port.view = testing::playing_view();
    f.frame();
    // Eleven frames add up to 1.375 s, so the Select must still be absent; the twelfth reaches 1.5
    // s and pushes it.
    f.frames(1.375f);
    EXPECT_TRUE(f.port.pushed_of<cmd::Select>().empty()) << "1.5 s after the game starts";
    f.frame();
    const auto select = f.port.pushed_of<cmd::Select>();
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].ids, std::vector<uint32_t>{0});
    EXPECT_FALSE(select[0].additive);
    f.selected = 1;
    f.frame();
    f.drive(12.0);
    // The fire frame and five more bring the gate to step 9, with the second eye press pushed and
    // the exit awaited.
    f.frame();  // fire
    f.frames(0.625f);
    ASSERT_EQ(f.g.step, 9u);
    // Between must not count as having left the head, however many frames it lasts here; the exit
    // picture and the OK line come only with None.
    f.avatar = AvatarView::Between;
    f.frames(2.0f);
    EXPECT_EQ(f.g.step, 9u) << "the flight out is waited for";
    f.avatar = AvatarView::None;
    f.frame();

    EXPECT_FALSE(f.port.ended) << "the OK line ends through the quit flag, not at once";
    EXPECT_TRUE(f.g.quit);
    EXPECT_EQ(f.g.step, FPTEST_OFF);
    EXPECT_EQ(f.port.shots, (std::vector<std::string>{f.shot("01_fp_enter.png"), f.shot("02_fp_drive.png"),
                                                      f.shot("03_fp_exit.png")}));
    // Compares the whole list, so an extra, missing or reordered line fails too.
    EXPECT_EQ(f.port.err, (std::vector<std::string>{
                              "FPTEST 1: Play через шину",
                              "FPTEST: игра запущена",
                              "FPTEST 2: выделена тессарина #0 (Select через шину)",
                              "FPTEST 3: кнопка-«глаз» (вход в FP) через шину",
                              "FPTEST: вход завершён (камера в голове юнита)",
                              "FPTEST 4: 4 с езды вперёд поданы (AvatarCtl через шину)",
                              "FPTEST 5: аватар проехал 12.0 м (Query::UnitPose)",
                              "FPTEST 6: AvatarFire подан (врагов рядом нет — холостой)",
                              "FPTEST 7: повторная кнопка-«глаз» (выход из FP) через шину",
                              "FPTEST_RESULT OK: вход/движение/выстрел/выход через шину, кадры в " + f.g.dir,
                          }));
    const auto presses = f.port.pushed_of<cmd::UiPress>();
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[1].id, UiButton(UiButton::FirstPersonToggle));
    EXPECT_EQ(presses[2].id, UiButton(UiButton::FirstPersonToggle));
    EXPECT_EQ(f.port.pushed_of<cmd::AvatarFire>().size(), 1u);
    for (const BusRecord& r : f.port.pushed) EXPECT_EQ(r.origin, CommandOrigin::system());

    const size_t pushed = f.port.pushed.size();
    f.frames(1.0f);
    EXPECT_EQ(f.port.pushed.size(), pushed) << "off after its OK line";
}

// The command is not repeated per frame: one AvatarCtl starts the drive, and the zero command must
// follow to stop it.
TEST(FpTest, DrivePushesExactlyOneForwardCommandThenOneStop) {
    FirstPerson f("fptest_drive");
    f.into_first_person();
    f.drive(8.0);
    const auto ctl = f.port.pushed_of<cmd::AvatarCtl>();
    ASSERT_EQ(ctl.size(), 2u) << "one forward over 45 frames, one stop";
    EXPECT_EQ(ctl[0].id, 0u);
    EXPECT_EQ(ctl[0].fwd, 1);
    EXPECT_EQ(ctl[0].strafe, 0);
    EXPECT_EQ(ctl[0].turn, 0.3f);
    EXPECT_EQ(ctl[0].pitch, 0.0f);
    EXPECT_EQ(ctl[1].fwd, 0);
    EXPECT_EQ(ctl[1].turn, 0.0f);
}

// A missing pose at either end must not be taken for a shift of 0 m: the run goes on without the
// progress line. With both poses the limit is 5 m, so 4.9 fails and 5.01 passes.
TEST(FpTest, DistanceIsMeasuredOnlyWithBothPoses) {
    struct Case {
        const char* what;
        bool pose_at_start;
        bool pose_at_end;
        double moved_m;
        const char* failure;  // empty: the run goes on to the shot
        bool progress_line;
    };
    const Case cases[] = {
        {"moved 4.9 m", true, true, 4.9, "FPTEST_RESULT FAIL: аватар не поехал (сдвиг 4.9 м < 5 м)", false},
        {"moved 5.01 m", true, true, 5.01, "", true},
        {"no pose at the start", false, true, 0.0, "", false},
        {"no pose at the end", true, false, 0.0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FirstPerson f("fptest_distance");
        if (!c.pose_at_start) f.unit_at.reset();
        f.into_first_person();
        // Repeats drive() by hand, because drive() cannot take the pose away at the end.
        f.avatar = AvatarView::Driving;
        f.frame();
        f.unit_at = c.pose_at_end ? std::optional<DVec3>(along(c.moved_m)) : std::nullopt;
        f.frames(4.125f);
        f.frame();
        if (*c.failure) {
            ASSERT_TRUE(f.port.ended);
            EXPECT_EQ(f.port.ended->line, c.failure);
            EXPECT_EQ(f.port.ended->code, EXIT_FAIL);
            EXPECT_EQ(f.port.ended->stream, ResultStream::StdErr);
            EXPECT_FALSE(f.port.ended->file);
        } else {
            EXPECT_FALSE(f.port.ended) << f.ended_line();
            EXPECT_EQ(f.g.step, 7u);
        }
        bool printed = false;
        for (const auto& l : f.port.err) printed = printed || l.starts_with("FPTEST 5");
        EXPECT_EQ(printed, c.progress_line);
    }
}

// The limit must be exceeded, not just reached: forty frames after the Select add up to 5.0 s and
// leave the gate running, and the forty-first ends it.
TEST(FpTest, FiveSecondTimeOuts) {
    FirstPerson sel("fptest_no_selection");
    sel.frame();
    sel.port.view = testing::playing_view();
    sel.frame();
    sel.frames(1.5f);
    sel.frames(5.0f);
    EXPECT_FALSE(sel.port.ended);
    sel.frame();
    EXPECT_EQ(sel.ended_line(), "FPTEST_RESULT FAIL: выделение не дошло до снимка");

    FirstPerson enter("fptest_no_enter");
    enter.into_first_person();
    enter.avatar = AvatarView::Between;
    enter.frames(20.0f);
    EXPECT_FALSE(enter.port.ended) << "a flight into the head waits without a limit";
    enter.avatar = AvatarView::None;
    enter.frames(5.25f);
    EXPECT_EQ(enter.ended_line(), "FPTEST_RESULT FAIL: FP не включился по кнопке");

    FirstPerson leave("fptest_no_leave");
    leave.into_first_person();
    leave.drive(10.0);
    leave.frame();
    leave.frames(0.625f);
    ASSERT_EQ(leave.g.step, 9u);
    // drive() left the avatar at Driving and nothing changes it, so the gate sees no exit for 42
    // frames, or 5.25 s.
    leave.frames(5.25f);
    EXPECT_EQ(leave.ended_line(), "FPTEST_RESULT FAIL: FP не выключился по кнопке");
    EXPECT_EQ(leave.port.shots.size(), 2u) << "no exit picture";
}

// No wall-time bound of its own: the watchdog ends a game that never starts.
TEST(FpTest, WaitForTheGameHasNoWallTimeBound) {
    FirstPerson f("fptest_wall");
    f.frame();
    f.frame();
    // Only the port's clock jumps; fp_test_step is still given 0.125 s a frame.
    f.port.clock += std::chrono::hours(2);
    f.frame();
    EXPECT_FALSE(f.port.ended) << f.ended_line();
    EXPECT_EQ(f.g.step, 1u);
}

TEST(FpTest, OffRecordDoesNothing) {
    FirstPerson f("fptest_off");
    // Puts the record's defaults in place of the flag and folder set by the constructor; the step
    // is the one a finished run is left in.
    f.g = FpTestGate{};
    f.g.step = FPTEST_OFF;
    f.frames(2.0f);
    EXPECT_TRUE(f.port.pushed.empty());
    EXPECT_TRUE(f.port.err.empty());
}

}  // namespace
}  // namespace vesk::demo_gates

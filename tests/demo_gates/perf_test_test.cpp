/*
 * Runs the performance gate against a fake port with hand-fed figures and checks its stages in
 * turn: Play, camera, five spawn clicks, march, measurement. PerfRun::frame() moves the gate's
 * clock first and calls perf_step only if gate_clock returns true. Between frames the tests change
 * the game state and the view, then compare the pushed commands, the log lines and the closing
 * line, with the stages timed to the frame.
 */
#include "demo_gates/perf_test.h"

#include <gtest/gtest.h>

#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

const DVec3 PERF_TEST_BASE = glm::normalize(DVec3{0.2, 0.3, 0.9});

Vec3 vec(const DVec3& v) { return {v.x, v.y, v.z}; }

// The gate as the frame runs it: the table's clock, then the machine, in frames of `dt` (1/8 s
// by default: sums of it are exact).
struct PerfRun {
    FakePort port;
    PerfGate gate;
    PerfView view;
    float time_s = 0.0f;

    PerfRun() {
        gate.enabled = true;
        port.view.playing = false;
        port.view.in_menu = true;
        view.enemy_base = PERF_TEST_BASE;
        view.live_units = 41;
    }
    void frame(float dt = 0.125f) {
        time_s += dt;
        if (gate_clock(gate, dt)) perf_step(gate, port, view, dt);
    }
    // Runs the whole frames that end by t: from 0, frames_until(0.4) does three and stops at
    // 0.375. The 1e-4 lets a frame that ends on t itself run despite rounding, and an ended gate
    // stops the loop early.
    void frames_until(float t, float dt = 0.125f) {
        while (time_s + dt <= t + 1e-4f && !port.ended) frame(dt);
    }
    void play() {
        port.view.playing = true;
        port.view.in_menu = false;
    }
};

TEST(PerfTest, WithoutAnEnemyBaseItFailsRightAfterTheGameStarts) {
    PerfRun run;
    run.view.enemy_base.reset();
    run.frames_until(0.4f);
    EXPECT_TRUE(run.port.pushed.empty()) << "Play after 0.5 s";
    run.frames_until(0.6f);
    ASSERT_EQ(run.port.pushed_of<cmd::UiPress>().size(), 1u);
    EXPECT_EQ(run.port.pushed_of<cmd::UiPress>()[0].id.kind, UiButtonKind::MenuPlay);
    EXPECT_EQ(run.port.err, (std::vector<std::string>{"PERFTEST: Play через шину"}));
    run.frames_until(3.0f);
    EXPECT_FALSE(run.port.ended) << "waits for the game";
    run.play();
    run.frame();
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->line, "PERFTEST_RESULT FAIL: вражеской базы нет (VESK_NOENEMY выключи)");
    EXPECT_EQ(run.port.ended->code, EXIT_FAIL);
    EXPECT_EQ(run.port.ended->stream, ResultStream::StdErr);
    EXPECT_FALSE(run.port.ended->file);
}

TEST(PerfTest, FiveClicksThenAMarchThroughTheBaseMeasuredFor32Seconds) {
    PerfRun run;
    run.play();
    run.frames_until(0.625f);  // Play at 0.5 s, the camera in the next frame
    ASSERT_EQ(run.port.err.size(), 2u);
    EXPECT_EQ(run.port.err[1], "PERFTEST: камера в 500 м от вражеской базы (высота 700 м), через шину");
    const DVec3 camera = run.port.pushed_of<cmd::CameraFocus>().at(0).normal;
    EXPECT_NEAR(ground_distance_m(vec(camera), vec(PERF_TEST_BASE)), 500.0, 0.01);
    EXPECT_EQ(run.port.pushed_of<cmd::CameraSetAltitude>().at(0).meters, 700.0);

    // Clicks 1.5 s after the camera step, then 3 s apart.
    const float start = run.time_s;
    for (uint32_t k = 0; k < 5; ++k) {
        const float due = start + 1.5f + 3.0f * static_cast<float>(k);
        // With the camera step at 0.625 the first click is due at 2.125: this call stops at 2.0,
        // and the next one runs the single frame that ends at 2.125.
        run.frames_until(due - 0.05f);
        EXPECT_EQ(run.port.clicks.size(), k) << "click " << k + 1 << " not before " << due;
        run.frames_until(due + 0.05f);
        ASSERT_EQ(run.port.clicks.size(), k + 1) << "click " << k + 1 << " at " << due;
        EXPECT_EQ(run.port.clicks.back().kind, UiButtonKind::DebugSpawn);
        EXPECT_EQ(run.port.err.back(), fmt::format("PERFTEST: клик «+1000» #{} (юнитов было {})", k + 1, run.view.live_units));
        run.view.live_units += 1000;
    }
    EXPECT_TRUE(run.port.pushed_of<cmd::Move>().empty());
    run.view.own_alive = {0, 5, 9};
    const float fifth = run.time_s;
    run.frames_until(fifth + 1.95f);
    EXPECT_TRUE(run.port.pushed_of<cmd::Move>().empty()) << "the march starts 2 s after the fifth click";
    run.frames_until(fifth + 2.05f);
    ASSERT_EQ(run.port.pushed_of<cmd::Move>().size(), 1u);
    EXPECT_EQ(run.port.pushed_of<cmd::Select>().at(0).ids, (std::vector<uint32_t>{0, 5, 9}));
    EXPECT_FALSE(run.port.pushed_of<cmd::Select>().at(0).additive);
    const DVec3 target = run.port.pushed_of<cmd::Move>()[0].target;
    EXPECT_NEAR(ground_distance_m(vec(target), vec(PERF_TEST_BASE)), 500.0, 0.01);
    // The two distances together fix the side. Many points lie 500 m from the base, but only the
    // one straight beyond it is 500 + 500 = 1000 m from the camera.
    EXPECT_NEAR(ground_distance_m(vec(target), vec(camera)), 1000.0, 0.01) << "beyond the base, seen from the camera";
    EXPECT_EQ(run.port.err.back(), "PERFTEST: 3 тессарин выделено, Move ЧЕРЕЗ базу (цель в 500 м за ней)");
    EXPECT_EQ(run.port.runs, 1u);

    // The march, in frames of 1/8 s: a PERF line at each whole second of march; the start-up
    // figures of the first two seconds are left out of the measurement.
    const float march = run.time_s;
    const size_t lines_before = run.port.err.size();
    while (!run.port.ended) {
        // Taken before the frame, so the sample at second s sees the figures for s − 0.125.
        // Seconds 1 and 2 get the start-up values, 3 to 10 get 28 tps and 11 to 32 get 30: (8 × 28
        // + 22 × 30) / 30 = 29.47, printed as 29.5.
        const float t = run.time_s - march;
        run.view.figures.tps = t < 2.0f ? 3.0f : (t < 10.0f ? 28.0f : 30.0f);
        run.view.figures.step_max_ms = t < 2.0f ? 90.0f : 12.5f;
        run.view.figures.snapshot_ms = t < 2.0f ? 9.0f : 1.25f;
        run.view.figures.wfps = 14.0f;
        run.frame(0.125f);
        // The loop has no other bound, so a gate that never ends fails here instead of hanging.
        ASSERT_LT(run.time_s - march, 33.0f);
    }
    EXPECT_EQ(run.port.err.size() - lines_before, 32u) << "one PERF line a second";
    EXPECT_EQ(run.port.err[lines_before].rfind("PERF t=  1с wfps=  14 tps=  3.0", 0), 0u) << run.port.err[lines_before];
    // Samples at 3 … 32 s: eight at 28 tps (3 … 10 s), 22 at 30 tps.
    EXPECT_EQ(run.port.ended->line,
              "PERFTEST_RESULT tps_min=28.0 tps_avg=29.5 шаг_макс=12.50мс сним_макс=1.25мс wfps=14 "
              "(5000 тессарин маршем через вражескую базу)");
    EXPECT_EQ(run.port.ended->code, EXIT_OK);
}

TEST(PerfTest, AMissingSpawnControlDelaysTheClick) {
    PerfRun run;
    run.play();
    // The empty set leaves no control to click. The first click falls due at 2.125 s, so the gate
    // waits nearly 3 s here, and in that time it may press the HUD toggle once only, not once a
    // frame.
    run.port.on_screen = std::set<UiButtonKind>{};
    run.frames_until(5.0f);
    EXPECT_TRUE(run.port.clicks.empty());
    EXPECT_EQ(run.gate.spawn.clicks, 0u);
    const auto presses = run.port.pushed_of<cmd::UiPress>();
    ASSERT_EQ(presses.size(), 2u) << "Play, then the collapsed HUD opened once";
    EXPECT_EQ(presses[1].id.kind, UiButtonKind::HudToggle);
    run.port.on_screen.reset();
    run.frame();
    EXPECT_EQ(run.gate.spawn.clicks, 1u) << "clicked in the first frame the control is drawn";
    EXPECT_EQ(run.port.pushed_of<cmd::UiPress>().size(), 2u);
}

TEST(PerfTest, LinesFollowTheirFormats) {
    PerfFigures f;
    f.wfps = 12.4f;
    f.tps = 29.94f;
    f.step_ms = 3.254f;
    f.step_max_ms = 10.5f;
    f.snapshot_ms = 0.75f;
    f.section_ms = {0.1f, 0.2f, 1.0f, 0.5f, 1.454f};
    f.march = 5000;
    // Thousands are cut, not rounded: 12999 gives 12 and 999 gives 0. The decimals are rounded, as
    // 1.454 to 1.45.
    f.los = 12999;
    f.los_total = 40000;
    f.avoid = 3100;
    f.clamp = 999;
    f.neighbours = 150000;
    EXPECT_EQ(perf_line(5.04f, f),
              "PERF t=  5с wfps=  12 tps= 29.9 шаг=  3.25мс макс= 10.50 сним= 0.75 | роли=0.10 якорь=0.20 движ=1.00 "
              "разд=0.50 проч=1.45 | марш=5000 лос=12/40к авойд=3к кламп=0к сосед=150к");
    // A gate without samples has to print zeros, with no division by zero and no untouched
    // starting minimum showing. The 5000 in the text appears though no click was made, and 9.6
    // wfps rounds to 10.
    PerfGate none;
    EXPECT_EQ(perf_result_line(none, 9.6f),
              "PERFTEST_RESULT tps_min=0.0 tps_avg=0.0 шаг_макс=0.00мс сним_макс=0.00мс wfps=10 "
              "(5000 тессарин маршем через вражескую базу)");
}

}  // namespace
}  // namespace vesk::demo_gates

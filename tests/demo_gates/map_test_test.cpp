/*
 * Checks how measured figures become ten report lines, a verdict and an exit code, and how the
 * running gate drives the game to gather those figures. The report tests build MapTestFigures by
 * hand and call maptest_report directly. The fly-over tests step a MapRun, which joins a FakePort,
 * a gate and a view, in fixed frames and then read back the commands and log lines left in the
 * port. A run goes from Play through a warm-up and five points to the report, and the test has to
 * switch the view to playing before the fly-over can start.
 */
#include "demo_gates/map_test.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

std::vector<float> frames(size_t n, float ms) { return std::vector<float>(n, ms); }

// Takes the first list by value, so the caller's list stays as it was. Order matters little to the
// report's p99, which is read from sorted times.
std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sets the lowest rate to the "no window" marker, which makes the report print the average as
// fps_min. Tests that need a real lowest rate overwrite the field afterwards.
MapTestFigures figures(std::vector<float> ms) {
    MapTestFigures f;
    f.frame_ms = std::move(ms);
    f.fps_min = MAPTEST_NO_WINDOW;
    return f;
}

// ---- The report on synthetic frame times ----

TEST(MapTestReport, TenWellFormedLinesForSteadyFiveMillisecondFrames) {
    // 40 frames of 5 ms take 200 ms, which is 200 fps. The exact list also fixes the order of the
    // lines, which other tests rely on when they pick a line by index.
    const MapTestReport r = maptest_report(figures(frames(40, 5.0f)));
    EXPECT_EQ(r.lines, (std::vector<std::string>{
                           "MAPTEST_RESULT", "fps_avg=200", "fps_min=200", "frame_cpu_ms=5.00", "frame_gpu_ms=n/a",
                           "decode_on_render_thread_count=0", "network_requests_during_match=0",
                           "max_frame_stall_ms=5.0", "p99_frame_ms=5.00",
                           "terrain_seam_error_max_m=n/a (legacy-рельеф)"}));
    EXPECT_EQ(r.verdict, "MAPTEST gates: PASS (40 кадров облёта)");
    EXPECT_EQ(r.code, EXIT_OK);
}

struct VerdictCase {
    const char* name;
    MapTestFigures figures;
    const char* verdict;
};

// Works on a copy and replaces just these three figures, so the frame times and the lowest rate
// set by figures() are kept. An empty seam stands for legacy terrain, which is reported as n/a.
MapTestFigures with(MapTestFigures f, uint32_t decodes, std::optional<float> seam, uint8_t lod) {
    f.decodes_on_render_thread = decodes;
    f.seam_m = seam;
    f.height_lod = lod;
    return f;
}

TEST(MapTestReport, EachLimitAddsItsFailureInOrder) {
    // 99 frames of 4 ms and one slow frame: the sorted frame at index 99 is the p99.
    const auto slow_last = [](float ms) { return figures(joined(frames(99, 4.0f), frames(1, ms))); };
    // The limits are inclusive: 200 fps, a p99 of 12 ms and a stall of 100 ms still pass, and the
    // neighbouring case just beyond fails. In the 300-frame case the single 100 ms frame is sorted
    // to index 299 while the p99 is taken at index 297, so the stall limit is tested without
    // tripping the p99. In the last case ten frames take 9·20 + 150 = 330 ms, hence 30.30303 fps,
    // and the p99 is the largest frame itself.
    const std::vector<VerdictCase> cases = {
        {"exactly 200 fps passes", figures(frames(200, 5.0f)), "MAPTEST gates: PASS (200 кадров облёта)"},
        {"6 ms frames are below 200 fps", figures(frames(200, 6.0f)),
         "MAPTEST gates: FAIL — fps_avg 166.66667 < 200"},
        {"a p99 of 12 ms passes", slow_last(12.0f), "MAPTEST gates: PASS (100 кадров облёта)"},
        {"a p99 of 12.5 ms fails", slow_last(12.5f), "MAPTEST gates: FAIL — p99_frame_ms 12.50 > 12"},
        {"a 100 ms stall passes", figures(joined(frames(299, 3.0f), frames(1, 100.0f))),
         "MAPTEST gates: PASS (300 кадров облёта)"},
        // 200 frames: index 198 of the sorted times is the p99, the 140 ms frame the largest.
        {"p99 and stall in that order", figures(joined(frames(198, 4.0f), {13.0f, 140.0f})),
         "MAPTEST gates: FAIL — p99_frame_ms 13.00 > 12; max_frame_stall_ms 140.0 > 100"},
        {"decodes on the render thread", with(figures(frames(10, 5.0f)), 3, std::nullopt, 0),
         "MAPTEST gates: FAIL — decode_on_render_thread_count 3 != 0"},
        {"every failure, in order", with(figures(joined(frames(9, 20.0f), frames(1, 150.0f))), 1, 20000.0f, 0),
         "MAPTEST gates: FAIL — fps_avg 30.30303 < 200; decode_on_render_thread_count 1 != 0; "
         "p99_frame_ms 150.00 > 12; max_frame_stall_ms 150.0 > 100; terrain_seam_error_max_m 20000.0"},
    };
    for (const VerdictCase& c : cases) {
        const MapTestReport r = maptest_report(c.figures);
        EXPECT_EQ(r.verdict, c.verdict) << c.name;
        // The exit code has to agree with the verdict's text, so the expected code is taken from
        // the text instead of being listed per case.
        EXPECT_EQ(r.code, r.verdict.find("PASS") != std::string::npos ? EXIT_OK : EXIT_FAIL) << c.name;
    }
}

TEST(MapTestReport, TheThirteenAndHundredFortyMillisecondRunReportsItsFigures) {
    // 198·4 + 13 + 140 = 945 ms, so the average rate is 200 / 0.945 = 211.64 fps and the mean
    // frame is 4.725 ms, printed as 4.72.
    const MapTestReport r = maptest_report(figures(joined(frames(198, 4.0f), {13.0f, 140.0f})));
    ASSERT_EQ(r.lines.size(), 10u);
    EXPECT_EQ(r.lines[1], "fps_avg=211.64021") << "200 frames in 945 ms";
    EXPECT_EQ(r.lines[3], "frame_cpu_ms=4.72");
    EXPECT_EQ(r.lines[7], "max_frame_stall_ms=140.0");
    EXPECT_EQ(r.lines[8], "p99_frame_ms=13.00");
}

TEST(MapTestReport, LegacyTerrainHasNoSeamAndNeverFailsOnIt) {
    // A missing seam must pass whatever level of detail is given, so both zero and a non-zero
    // level are tried.
    for (uint8_t lod : {0, 3}) {
        const MapTestReport r = maptest_report(with(figures(frames(10, 5.0f)), 0, std::nullopt, lod));
        EXPECT_EQ(r.lines.back(), "terrain_seam_error_max_m=n/a (legacy-рельеф)");
        EXPECT_EQ(r.verdict, "MAPTEST gates: PASS (10 кадров облёта)");
    }
}

TEST(MapTestReport, ThePackSeamMayReachOneFinestTexelPlus300Metres) {
    // A quarter of the circumference over 512·2^L texels.
    EXPECT_NEAR(maptest_seam_limit_m(0), 5324214.149671302 / 512.0 + 300.0, 1e-9);
    // Level 0 gives 5324214.15 / 512 = 10398.86 m a texel, plus 300. Level 2 has four times the
    // texels, so 2599.71 m plus 300.
    EXPECT_NEAR(maptest_seam_limit_m(0), 10698.8558, 1e-4);
    EXPECT_NEAR(maptest_seam_limit_m(2), 2899.7139, 1e-4);
    struct SeamCase {
        float seam_m;
        uint8_t lod;
        const char* line;
        bool passes;
    };
    // The values sit just either side of the limit for their level. The last row repeats a seam
    // that passes at level 0 and fails at level 1, where the limit is about 5499.4 m, so a report
    // that ignored the level would be caught.
    const std::vector<SeamCase> cases = {
        {0.0f, 0, "terrain_seam_error_max_m=0.0", true},
        {10698.8f, 0, "terrain_seam_error_max_m=10698.8", true},
        {10699.0f, 0, "terrain_seam_error_max_m=10699.0", false},
        {2899.7f, 2, "terrain_seam_error_max_m=2899.7", true},
        {2899.8f, 2, "terrain_seam_error_max_m=2899.8", false},
        {10698.8f, 1, "terrain_seam_error_max_m=10698.8", false},
    };
    for (const SeamCase& c : cases) {
        const MapTestReport r = maptest_report(with(figures(frames(10, 5.0f)), 0, c.seam_m, c.lod));
        EXPECT_EQ(r.lines.back(), c.line);
        // The key "terrain_seam_error_max_m=" is 25 characters long, so the pointer offset leaves
        // just the number. Renaming the key means changing this offset too.
        const std::string failure = std::string("MAPTEST gates: FAIL — terrain_seam_error_max_m ") + (c.line + 25);
        // The unary plus turns the 8-bit level into an int, as a stream would otherwise print it
        // as a character.
        EXPECT_EQ(r.verdict, c.passes ? "MAPTEST gates: PASS (10 кадров облёта)" : failure) << c.line << " lod " << +c.lod;
    }
}

TEST(MapTestReport, WithoutACompletedWindowTheLowestRateIsTheAverage) {
    // 8 ms frames run at 125 fps, which stands in for the lowest rate until a real one is set.
    // Setting 7.5 must change the fps_min line and leave the average alone.
    MapTestFigures f = figures(frames(50, 8.0f));
    EXPECT_EQ(maptest_report(f).lines[2], "fps_min=125");
    f.fps_min = 7.5f;
    EXPECT_EQ(maptest_report(f).lines[2], "fps_min=7.5");
    EXPECT_EQ(maptest_report(f).lines[1], "fps_avg=125");
}

// ---- The fly-over ----

struct Pushed {
    float at_s;  // the run's time
    float point_s;
    Command command;
};

// The gate as the frame runs it: the table's clock, then the machine, in frames of 1/16 s (sums
// of it are exact).
struct MapRun {
    FakePort port;
    MapTestGate gate;
    MapTestView view;
    float time_s = 0.0f;
    // Commands in the order they were pushed, each stamped with the run's time and the gate's
    // point clock at the end of its frame.
    std::vector<Pushed> timeline;

    // Starts in the menu with no game running, which is the state the gate presses Play from.
    MapRun() {
        gate.enabled = true;
        port.view.playing = false;
        port.view.in_menu = true;
    }
    // One frame. The machine is stepped only when gate_clock says so, and commands are picked up
    // by comparing the port's list before and after, so several pushes in one frame share a stamp.
    // It doesn't look at port.ended, which lets a test keep stepping a finished gate.
    void frame(float dt = 0.0625f) {
        time_s += dt;
        const size_t before = port.pushed.size();
        view.frame_secs = dt;
        if (gate_clock(gate, dt)) map_test_step(gate, port, view, dt);
        for (size_t i = before; i < port.pushed.size(); ++i)
            timeline.push_back({time_s, gate.point_s, port.pushed[i].command});
    }
    // Runs whole frames up to and including time t. The small tolerance keeps a rounded t from
    // losing its last frame, and the loop stops early once the gate has ended.
    void frames_until(float t) {
        while (time_s + 0.0625f <= t + 1e-4f && !port.ended) frame();
    }
    // Has to be called by the test: the pushed Play press doesn't change this view, so the gate
    // would otherwise wait in the warm-up.
    void play() {
        port.view.playing = true;
        port.view.in_menu = false;
    }
    template <class T>
    std::vector<Pushed> of() const {
        std::vector<Pushed> found;
        for (const Pushed& p : timeline)
            if (std::holds_alternative<T>(p.command)) found.push_back(p);
        return found;
    }
};

TEST(MapTest, PlaysAfterHalfASecondAndWarmsUpForThreeSecondsOfPlay) {
    MapRun run;
    // Seven frames reach 0.4375 s and must push nothing. The eighth lands on 0.5 s and presses
    // Play.
    run.frames_until(0.4375f);
    EXPECT_TRUE(run.port.pushed.empty());
    run.frames_until(0.5f);
    ASSERT_EQ(run.port.pushed_of<cmd::UiPress>().size(), 1u);
    EXPECT_EQ(run.port.pushed_of<cmd::UiPress>()[0].id.kind, UiButtonKind::MenuPlay);
    EXPECT_EQ(run.port.err, (std::vector<std::string>{"MAPTEST: Play через шину (конфиг включил бой 1000×1000)"}));
    run.frames_until(5.0f);
    EXPECT_EQ(run.port.err.size(), 1u) << "no warm-up end before the game plays";
    run.play();
    // By now more than 3 s have passed since Play, so the first frame that sees the game running
    // ends the warm-up at once.
    run.frame();
    ASSERT_EQ(run.port.err.size(), 2u);
    EXPECT_EQ(run.port.err[1], "MAPTEST: прогрев окончен — облёт 5 точек по 6.2с (зум 20000→~400 м + панорама)");
    EXPECT_TRUE(run.gate.frame_ms.empty()) << "frames count from the fly-over on";
}

TEST(MapTest, TheWarmUpLastsThreeSecondsWhenTheGameAlreadyPlays) {
    MapRun run;
    run.play();
    // Play comes at 0.5 s, so the warm-up ends at 3.5 s, and this is the last frame before it.
    run.frames_until(3.4375f);
    EXPECT_EQ(run.port.err.size(), 1u);
    run.frame();
    EXPECT_EQ(run.port.err.size(), 2u) << "3 s after Play";
}

TEST(MapTest, FliesOverTheFiveLandmarksZoomingAndPanningThenReports) {
    MapRun run;
    run.play();
    run.frames_until(3.5f);
    ASSERT_EQ(run.gate.step, 2u);
    // The warm-up ends in this frame and the first point starts in the next one, which explains
    // the extra 0.0625 s expected below.
    const float fly_from = run.time_s;
    while (!run.port.ended && run.time_s < 60.0f) run.frame();
    ASSERT_TRUE(run.port.ended);

    // Five points of 6.25 s (the first frame past 6.2 s), a line each.
    const std::vector<std::string> names = {"Olympus Mons", "Valles Marineris", "Arcadia Planitia", "Hellas Planitia",
                                            "северная полярная зона"};
    const std::vector<std::array<double, 2>> lon_lat = {
        {-133.8, 18.65}, {-70.0, -12.0}, {-176.0, 47.0}, {70.5, -42.4}, {0.0, 85.0}};
    const auto focus = run.of<cmd::CameraFocus>();
    const auto altitude = run.of<cmd::CameraSetAltitude>();
    ASSERT_EQ(focus.size(), 5u);
    ASSERT_EQ(altitude.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The first two log lines are Play and the end of the warm-up, so the points start at
        // index 2.
        EXPECT_EQ(run.port.err[2 + i], fmt::format("MAPTEST: точка {}/5 — {}", i + 1, names[i]));
        // The expected normal has its y axis through the north pole and its z axis through
        // longitude 0 on the equator. At 85° north and longitude 0, that gives y ≈ 0.996 and z ≈
        // 0.087.
        const double lon = lon_lat[i][0] * std::numbers::pi / 180.0, lat = lon_lat[i][1] * std::numbers::pi / 180.0;
        const DVec3 n = std::get<cmd::CameraFocus>(focus[i].command).normal;
        EXPECT_NEAR(n.x, std::sin(lon) * std::cos(lat), 1e-12) << names[i];
        EXPECT_NEAR(n.y, std::sin(lat), 1e-12) << names[i];
        EXPECT_NEAR(n.z, std::cos(lon) * std::cos(lat), 1e-12) << names[i];
        EXPECT_EQ(std::get<cmd::CameraSetAltitude>(altitude[i].command).meters, 20000.0);
        EXPECT_FLOAT_EQ(focus[i].at_s - fly_from, 0.0625f + 6.25f * static_cast<float>(i)) << "a point starts its frame";
    }

    // Eight zooms by 0.62 a point, 0.4 s apart (to a frame), the first as the point's clock
    // passes 1 s.
    const auto zooms = run.of<cmd::CameraZoom>();
    ASSERT_EQ(zooms.size(), 40u);
    double alt = 20000.0;
    // Only the first point's eight factors are multiplied, because the next point sets the
    // altitude back to 20000 m.
    for (size_t k = 0; k < 8; ++k) alt *= std::get<cmd::CameraZoom>(zooms[k].command).factor;
    EXPECT_NEAR(alt, 20000.0 * std::pow(0.62, 8), 1e-9);
    EXPECT_NEAR(alt, 436.6, 0.1);
    for (size_t k = 0; k < zooms.size(); ++k) {
        EXPECT_EQ(std::get<cmd::CameraZoom>(zooms[k].command).factor, 0.62);
        const float t = zooms[k].point_s;
        EXPECT_GT(t, 1.0f);
        EXPECT_LT(t, 4.2f);
        // The point clock restarts at each point, so the first zoom of a point is checked against
        // a fixed time and the others against the zoom before them.
        if (k % 8 == 0) EXPECT_FLOAT_EQ(t, 1.0625f) << k;
        else EXPECT_NEAR(t - zooms[k - 1].point_s, 0.4f, 0.0625f) << k;
    }

    // A pan gesture a point: begun at the centre in the first frame from 4.4 s, dragged
    // towards (0.45, 0.2) until 5.8 s, ended in the first frame after.
    const auto begins = run.of<cmd::CameraPanBegin>();
    const auto drags = run.of<cmd::CameraPanDrag>();
    const auto ends = run.of<cmd::CameraPanEnd>();
    ASSERT_EQ(begins.size(), 5u);
    ASSERT_EQ(ends.size(), 5u);
    // From 4.5 to 5.75 s in steps of 1/16 s makes 21 frames. The frame that begins the gesture, at
    // 4.4375 s, sends no drag.
    ASSERT_EQ(drags.size(), 5u * 21u) << "4.5 … 5.75 s";
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(std::get<cmd::CameraPanBegin>(begins[i].command).ndc, glm::vec2(0.0f, 0.0f));
        EXPECT_FLOAT_EQ(begins[i].point_s, 4.4375f);
        EXPECT_FLOAT_EQ(ends[i].point_s, 5.8125f);
    }
    for (const Pushed& d : drags) {
        // The pointer's position follows from the time alone. The last drag, at 5.75 s, has u ≈
        // 0.964, so the pointer stops at about (0.434, 0.193), short of the full distance.
        const float u = (d.point_s - 4.4f) / 1.4f;
        const glm::vec2 ndc = std::get<cmd::CameraPanDrag>(d.command).ndc;
        EXPECT_NEAR(ndc.x, 0.45f * u, 1e-6f);
        EXPECT_NEAR(ndc.y, 0.2f * u, 1e-6f);
    }

    // Every fly-over frame's time; 62.5 ms frames judge as 16 fps.
    EXPECT_EQ(run.gate.frame_ms.size(), 500u);
    EXPECT_EQ(run.gate.frame_ms.front(), 62.5f);
    const std::vector<std::string> report(run.port.err.end() - 10, run.port.err.end());
    EXPECT_EQ(report, (std::vector<std::string>{
                          "MAPTEST_RESULT", "fps_avg=16", "fps_min=16", "frame_cpu_ms=62.50", "frame_gpu_ms=n/a",
                          "decode_on_render_thread_count=0", "network_requests_during_match=0",
                          "max_frame_stall_ms=62.5", "p99_frame_ms=62.50",
                          "terrain_seam_error_max_m=n/a (legacy-рельеф)"}));
    EXPECT_EQ(run.port.ended->line, "MAPTEST gates: FAIL — fps_avg 16 < 200; p99_frame_ms 62.50 > 12");
    EXPECT_EQ(run.port.ended->code, EXIT_FAIL);
    EXPECT_EQ(run.port.ended->stream, ResultStream::StdErr);
    EXPECT_FALSE(run.port.ended->file);
    // Two lines before the fly-over, one a point and ten of report. The verdict is handed over
    // with the end of the run and is not logged here as well.
    EXPECT_EQ(run.port.err.size(), 2u + 5u + 10u);
}

TEST(MapTest, TheReportTakesTheSeamAndThePackFigures) {
    MapRun run;
    run.play();
    // At level 2 the limit is about 2899.7 m, so this seam fails. It would pass at level 0, which
    // shows that the view's level reaches the report.
    run.gate.seam_m = 2950.0f;
    run.view.decodes_on_render_thread = 2;
    run.view.height_lod = 2;
    while (!run.port.ended && run.time_s < 60.0f) run.frame();
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.err[run.port.err.size() - 5], "decode_on_render_thread_count=2");
    EXPECT_EQ(run.port.err.back(), "terrain_seam_error_max_m=2950.0");
    EXPECT_EQ(run.port.ended->line,
              "MAPTEST gates: FAIL — fps_avg 16 < 200; decode_on_render_thread_count 2 != 0; p99_frame_ms 62.50 > 12; "
              "terrain_seam_error_max_m 2950.0");
}

TEST(MapTest, NothingMovesAfterTheReport) {
    MapRun run;
    run.play();
    while (!run.port.ended && run.time_s < 60.0f) run.frame();
    ASSERT_TRUE(run.port.ended);
    const size_t pushed = run.port.pushed.size(), lines = run.port.err.size();
    // These frames still step the gate, so the silence checked below comes from the finished gate
    // itself.
    for (int i = 0; i < 20; ++i) run.frame();
    EXPECT_EQ(run.port.pushed.size(), pushed);
    EXPECT_EQ(run.port.err.size(), lines);
}

}  // namespace
}  // namespace vesk::demo_gates

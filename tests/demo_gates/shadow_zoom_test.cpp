#include "demo_gates/shadow_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/env.h"
#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

const DVec3 UNIT = glm::normalize(DVec3{0.3, 0.2, 0.9});
const std::string FOLDER = (std::filesystem::path(::testing::TempDir()) / "shadowzoom").string();

// One requested picture: its path and the step and phase time of the frame that asked for it.
struct Shot {
    std::string path;
    uint32_t step = 0;
    float phase_s = 0.0f;
};

// The gate as the frame runs it: the table's clock, then the machine, in frames of 1/16 s
// (sums of it are exact). The game starts two frames after Play is pressed.
struct ZoomRun {
    static constexpr float DT = 0.0625f;
    FakePort port;
    ShadowZoom gate;
    ZoomView view;
    std::vector<Shot> shots;
    std::vector<uint32_t> frames_in_step = std::vector<uint32_t>(8, 0);
    int play_in = -1;

    explicit ZoomRun(bool with_unit = true) {
        gate.enabled = true;
        gate.dir = FOLDER;
        port.view.playing = false;
        port.view.in_menu = true;
        view.eye = UNIT * (R + 600.0);
        if (with_unit) view.first_unit = UNIT;
    }
    void frame() {
        if (play_in == 0) {
            port.view.playing = true;
            port.view.in_menu = false;
        }
        if (play_in >= 0) --play_in;
        const uint32_t step = gate.step;
        frames_in_step[std::min<uint32_t>(step, 7)] += 1;
        const size_t before = port.shots.size();
        if (gate_clock(gate, DT)) shadow_zoom_step(gate, port, view);
        if (port.shots.size() > before) shots.push_back({port.shots.back(), step, gate_elapsed_of(step)});
        if (play_in < 0 && !port.pushed_of<cmd::UiPress>().empty() && !port.view.playing) play_in = 2;
    }
    // The phase time of the frame that ran `step`: a step that went on has reset its clock,
    // so it is read back from the frames counted in it.
    float gate_elapsed_of(uint32_t step) const { return static_cast<float>(frames_in_step[step]) * DT; }
    void run(int limit = 400) {
        for (int i = 0; i < limit && !port.ended; ++i) frame();
    }
};

std::string picture(uint32_t n, std::string_view label) { return shadow_zoom_picture_path(FOLDER, n, label); }

TEST(ShadowZoom, ElevenPicturesAtTheirMoments) {
    ZoomRun run;
    run.run();
    // Step, label and the phase time each picture follows (the first frame past it).
    struct Expected {
        uint32_t step;
        std::string_view label;
        float after_s;
    };
    const Expected expected[] = {
        {2, "покой-низко", 1.2f}, {3, "отъезд", 0.25f},      {3, "отъезд", 0.5f}, {3, "отъезд", 0.75f},
        {3, "отъезд", 1.0f},      {4, "покой-высоко", 1.2f}, {5, "наезд", 0.25f}, {5, "наезд", 0.5f},
        {5, "наезд", 0.75f},      {5, "наезд", 1.0f},        {6, "покой-итог", 1.2f},
    };
    ASSERT_EQ(run.shots.size(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(run.shots[i].path, picture(i, e.label)) << i;
        EXPECT_EQ(run.shots[i].step, e.step) << i;
        EXPECT_GT(run.shots[i].phase_s, e.after_s) << i;
        EXPECT_LE(run.shots[i].phase_s, e.after_s + ZoomRun::DT) << i << ": the first frame past its moment";
    }
    EXPECT_EQ(std::filesystem::path(run.shots[0].path).filename().string(), "00_покой-низко.png");
    EXPECT_EQ(std::filesystem::path(run.shots[10].path).filename().string(), "10_покой-итог.png");
    EXPECT_TRUE(std::filesystem::is_directory(FOLDER)) << "the folder is made before the pictures";
}

TEST(ShadowZoom, CommandsOfEachPhase) {
    ZoomRun run;
    for (int i = 0; i < 8; ++i) run.frame();
    EXPECT_TRUE(run.port.pushed.empty()) << "Play after more than 0.5 s";
    run.frame();
    ASSERT_EQ(run.port.pushed.size(), 1u);
    EXPECT_EQ(std::get<cmd::UiPress>(run.port.pushed[0].command).id.kind, UiButtonKind::MenuPlay);
    EXPECT_EQ(run.port.pushed[0].origin, CommandOrigin::system());

    run.run();
    const auto focus = run.port.pushed_of<cmd::CameraFocus>();
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].normal, UNIT) << "over the first unit";
    const auto alt = run.port.pushed_of<cmd::CameraSetAltitude>();
    ASSERT_EQ(alt.size(), 1u);
    EXPECT_EQ(alt[0].meters, 60.0);
    // One zoom step in every frame of the two moving phases: out, then in.
    const auto zooms = run.port.pushed_of<cmd::CameraZoom>();
    ASSERT_EQ(zooms.size(), run.frames_in_step[3] + run.frames_in_step[5]);
    EXPECT_EQ(run.frames_in_step[3], 26u) << "the first frame past 1.6 s goes on";
    for (size_t i = 0; i < zooms.size(); ++i)
        EXPECT_EQ(zooms[i].factor, i < run.frames_in_step[3] ? 1.035 : 0.967) << i;
    for (const BusRecord& r : run.port.pushed) EXPECT_EQ(r.origin, CommandOrigin::system());
    EXPECT_EQ(run.port.clicks.size(), 0u);
}

TEST(ShadowZoom, AimWaitsForThePlayingGame) {
    ZoomRun run;
    run.play_in = 1'000'000;  // Play is pressed but the game never starts
    run.run(200);
    EXPECT_EQ(run.gate.step, 1u);
    EXPECT_TRUE(run.port.pushed_of<cmd::CameraSetAltitude>().empty());
    EXPECT_TRUE(run.port.shots.empty());
    EXPECT_FALSE(run.port.ended) << "no failure of its own: the watchdog ends such a run";
}

TEST(ShadowZoom, ResultAfterTheLastPictureAlsoWithoutUnits) {
    for (const bool with_unit : {true, false}) {
        ZoomRun run(with_unit);
        while (!run.port.ended && run.shots.size() < 11) run.frame();
        ASSERT_EQ(run.shots.size(), 11u) << with_unit;
        EXPECT_FALSE(run.port.ended) << "the last picture is written at the end of its frame";
        run.frame();
        ASSERT_TRUE(run.port.ended) << with_unit;
        EXPECT_EQ(run.port.ended->code, EXIT_OK);
        EXPECT_EQ(run.port.ended->stream, ResultStream::StdErr);
        EXPECT_EQ(run.port.ended->line,
                  "SHADOWZOOM_RESULT кадров 11 · самый быстрый шаг камеры 0.0 м/кадр · папка " + FOLDER)
            << "a camera that never moved";
        EXPECT_EQ(run.port.pushed_of<cmd::CameraFocus>().size(), with_unit ? 1u : 0u);
        EXPECT_EQ(run.port.pushed_of<cmd::CameraSetAltitude>().size(), 1u) << "lowered also without units";
        EXPECT_TRUE(run.port.err.empty());
    }
}

TEST(ShadowZoom, FastestCameraStepOfPlayingFrames) {
    ZoomRun run;
    // The camera rises 2 m a frame while the game plays; one frame jumps 42 m. Menu frames
    // and their camera are not measured.
    int frame = 0;
    double height = 600.0;
    while (!run.port.ended && frame < 400) {
        ++frame;
        if (run.port.view.playing) height += (frame == 60 ? 42.0 : 2.0);
        else height += 10'000.0;
        run.view.eye = UNIT * (R + height);
        run.frame();
    }
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->line,
              "SHADOWZOOM_RESULT кадров 11 · самый быстрый шаг камеры 42.0 м/кадр · папка " + FOLDER);
}

TEST(ShadowZoom, RecordFromItsSwitchAndFolder) {
    {
        env::Override off("VESK_SHADOWZOOM", std::nullopt);
        env::Override dir("VESK_SHADOWZOOMDIR", std::nullopt);
        const ShadowZoom g = GateRecords::from_env().shadow_zoom;
        EXPECT_FALSE(g.enabled);
        EXPECT_EQ(g.dir, "works/screenshots/shadowzoom");
    }
    env::Override on("VESK_SHADOWZOOM", "");
    env::Override dir("VESK_SHADOWZOOMDIR", "out/zoom");
    const ShadowZoom g = GateRecords::from_env().shadow_zoom;
    EXPECT_TRUE(g.enabled) << "any value, also empty";
    EXPECT_EQ(g.dir, "out/zoom");
    EXPECT_EQ(g.step, 0u);
    EXPECT_EQ(g.pictures, 0u);
    EXPECT_FALSE(g.previous_eye);
}

TEST(ShadowZoom, CameraPointSteps) {
    struct Case {
        std::vector<DVec3> eyes;
        double fastest;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{{0.0, 0.0, 10.0}}, 0.0},                                       // one point: no step yet
        {{{0.0, 0.0, 10.0}, {3.0, 4.0, 10.0}, {3.0, 4.0, 11.0}}, 5.0},  // straight-line distance
        {{{0.0, 0.0, 10.0}, {0.0, 0.0, 12.5}, {nan, 0.0, 0.0}}, 2.5},   // NaN changes nothing
    };
    for (const Case& c : cases) {
        ShadowZoom g;
        for (const DVec3& e : c.eyes) note_camera_point(g, e);
        EXPECT_EQ(g.fastest_step_m, c.fastest);
        ASSERT_TRUE(g.previous_eye);
    }
}

}  // namespace
}  // namespace vesk::demo_gates

/*
 * Checks the pan gate frame by frame without a game. pan_test_step pushes commands to a fake bus,
 * ScriptedCamera turns them into movement, and the gate reads the moved camera back through
 * read(). PanRun supplies the frame loop and decides in which frame the game starts. With the
 * default start, frame 0 takes Play, frame 60 opens the first of 60 gestures of 16 frames each,
 * and frame 1020 gives the verdict; the expected counts and distances follow from that timetable
 * and from the metres slid per drag.
 */
#include "demo_gates/pan_test.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/env.h"
#include "executing_port.h"

namespace vesk::demo_gates {
namespace {

using testing::ExecutingPort;
using testing::FakePort;

constexpr double PAN_TEST_GROUND_M = 12.5;

// The camera as the bus moves it: Focus and SetAltitude set it, every drag of a gesture slides
// the focus `drag_m` east, and one chosen drag adds a jump.
struct ScriptedCamera final : PanCamera {
    FakePort port;
    ExecutingPort exec{port};
    PanCameraReading cam{direction_of_lonlat(0.0, 0.0), PAN_TEST_GROUND_M, 600.0};
    double drag_m = 10.0;
    // Counted over the whole run, not within a gesture: with six drags a gesture, drag 45 is the
    // fourth drag of gesture 7, since 7 × 6 + 3 = 45.
    std::optional<uint32_t> jump_at;  // the number of the drag (from 0) that jumps
    double jump_m = 0.0;
    // Index of the first pushed command not yet carried out. It lives on between calls of apply(),
    // so a command moves the camera once; clearing port.pushed in mid-run would make the camera
    // miss the commands that follow.
    size_t seen = 0;
    uint32_t drags = 0;

    ScriptedCamera() {
        port.view.playing = false;
        // The lambda keeps the address of this object, so a copy of the camera would go on moving
        // the original one.
        exec.execute = [this] { apply(); };
    }
    PanCameraReading read() override { return cam; }

    // Adds a tangent step of m / R to the unit focus and normalises again: for small steps that is
    // m metres along the ground, and the focus stays a unit vector for the next step.
    void slide(double m) {
        const DVec3 east = tangent_basis(cam.focus).east;
        cam.focus = normalize(cam.focus + (m / R) * east);
    }
    void apply() {
        for (; seen < port.pushed.size(); ++seen) {
            const Command& c = port.pushed[seen].command;
            if (const auto* f = std::get_if<cmd::CameraFocus>(&c)) cam.focus = f->normal;
            else if (const auto* a = std::get_if<cmd::CameraSetAltitude>(&c)) cam.distance_m = a->meters;
            else if (std::holds_alternative<cmd::CameraPanDrag>(c)) {
                // An empty jump_at compares unequal to a drag number, so a run without a jump
                // needs no check of its own. With drag_m 10 and jump_m 3000 the chosen drag slides
                // 3010 m.
                slide(drag_m + (jump_at == drags ? jump_m : 0.0));
                ++drags;
            }
        }
    }
};

// Runs frames until the gate ends (or `limit` frames); Play is taken in the first frame and the
// game runs from the frame `playing_from` on. The frame numbers of the first press and the
// last release are noted.
struct PanRun {
    ScriptedCamera camera;
    PanTestGate g;
    uint32_t frames_run = 0;
    std::optional<uint32_t> first_press;
    std::optional<uint32_t> last_release;

    void play(const PanAim& aim, uint32_t playing_from = 1, uint32_t limit = 2000) {
        for (uint32_t f = 0; f < limit && !camera.port.ended; ++f) {
            camera.port.view.playing = f >= playing_from;
            const size_t before = camera.port.pushed.size();
            pan_test_step(g, camera.exec, camera, aim);
            for (size_t i = before; i < camera.port.pushed.size(); ++i) {
                const Command& c = camera.port.pushed[i].command;
                if (std::holds_alternative<cmd::CameraPanBegin>(c) && !first_press) first_press = f;
                if (std::holds_alternative<cmd::CameraPanEnd>(c)) last_release = f;
            }
            ++frames_run;
        }
    }
    size_t count_err(std::string_view prefix) const {
        return std::count_if(camera.port.err.begin(), camera.port.err.end(),
                             [&](const std::string& l) { return l.starts_with(prefix); });
    }
};

// The tolerance is a micrometre on the ground, room for rounding only. The message carries the
// angles because a failure is reported at the line below, not at the caller's.
void expect_near_direction(const DVec3& got, double lon, double lat) {
    EXPECT_LT(vesk::ground_distance_m(got, direction_of_lonlat(lon, lat)), 1e-6) << "lon " << lon << " lat " << lat;
}

TEST(PanTestAim, FocusAndAltitudeFromTheirSwitches) {
    using S = std::optional<std::string>;
    struct Case {
        const char* what;
        S focus, pan_at, alt;
        double lon, lat, altitude;
    };
    const Case cases[] = {
        {"nothing set", {}, {}, {}, 19.92343, 15.05622, 326.0},
        {"VESK_ALT 2 is raised to 5 m", {}, {}, "2", 19.92343, 15.05622, 5.0},
        {"VESK_ALT not a number", {}, {}, "high", 19.92343, 15.05622, 326.0},
        {"VESK_ALT NaN", {}, {}, "NaN", 19.92343, 15.05622, 326.0},
        {"VESK_ALT 1200", {}, {}, "1200", 19.92343, 15.05622, 1200.0},
        {"a single number in VESK_FOCUS keeps the default", "42", {}, {}, 19.92343, 15.05622, 326.0},
        {"two numbers in VESK_FOCUS", " -70.5 , 12 ", {}, {}, -70.5, 12.0, 326.0},
        {"VESK_PANAT skips a part that is no number", {}, "x,10,20", {}, 10.0, 20.0, 326.0},
        {"VESK_PANAT takes the first two numbers", {}, "1,2,3", {}, 1.0, 2.0, 326.0},
        {"VESK_PANAT wins over VESK_FOCUS", "5,6", "7,8", {}, 7.0, 8.0, 326.0},
        {"a VESK_PANAT without two numbers is passed over", "5,6", "7", {}, 5.0, 6.0, 326.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PanAim aim = pan_aim(c.focus, c.pan_at, c.alt);
        expect_near_direction(aim.focus, c.lon, c.lat);
        EXPECT_EQ(aim.altitude_m, c.altitude);
    }
}

TEST(PanTestAim, ReadFromTheEnvironment) {
    env::Override focus("VESK_FOCUS", "3");
    env::Override pan_at("VESK_PANAT", "x,10,20");
    env::Override alt("VESK_ALT", "2");
    const PanAim aim = pan_aim_from_env();
    expect_near_direction(aim.focus, 10.0, 20.0);
    EXPECT_EQ(aim.altitude_m, 5.0);
}

TEST(PanTestAim, DirectionOfLongitudeAndLatitude) {
    const DVec3 d = direction_of_lonlat(90.0, 0.0);
    EXPECT_NEAR(d.x, 1.0, 1e-12);
    EXPECT_NEAR(d.y, 0.0, 1e-12);
    EXPECT_NEAR(d.z, 0.0, 1e-12);
    EXPECT_NEAR(direction_of_lonlat(0.0, 90.0).y, 1.0, 1e-12);
}

TEST(PanTestGestures, StartAmplitudeAndDirectionByNumber) {
    // Start points form a grid 0.3 apart from (-0.6, -0.6): the column is n mod 5, the row (n div
    // 5) mod 4. The amplitude goes by n mod 3 through 0.01, 0.05 and 0.15, the direction by (n div
    // 3) mod 4 through (1, 0), (-1, 0.4), (0, -1) and (0.6, 0.8).
    const PanGesture g0 = pan_gesture(0);
    EXPECT_FLOAT_EQ(g0.start.x, -0.6f);
    EXPECT_FLOAT_EQ(g0.start.y, -0.6f);
    EXPECT_FLOAT_EQ(g0.amplitude, 0.01f);
    EXPECT_EQ(g0.direction, glm::vec2(1.0f, 0.0f));
    const PanGesture g7 = pan_gesture(7);  // 7 mod 5 = 2, 7 div 5 = 1, 7 mod 3 = 1, 7 div 3 = 2
    EXPECT_NEAR(g7.start.x, 0.0f, 1e-6f);
    EXPECT_NEAR(g7.start.y, -0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(g7.amplitude, 0.05f);
    EXPECT_EQ(g7.direction, glm::vec2(0.0f, -1.0f));
    const PanGesture g59 = pan_gesture(59);  // 59 mod 5 = 4, 11 mod 4 = 3, 59 mod 3 = 2, 19 mod 4 = 3
    EXPECT_NEAR(g59.start.x, 0.6f, 1e-6f);
    EXPECT_NEAR(g59.start.y, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(g59.amplitude, 0.15f);
    EXPECT_EQ(g59.direction, glm::vec2(0.6f, 0.8f));

    const PanGesture g4 = pan_gesture(4);  // start (0.6, −0.6), amplitude 0.05, direction (−1, 0.4)
    EXPECT_TRUE(std::holds_alternative<cmd::CameraPanBegin>(*pan_pointer_command(g4, 0)));
    EXPECT_FALSE(pan_pointer_command(g4, 1).has_value());
    // Drags fall on the even phases 2 to 12 and put the pointer at start + (phase / 2) × amplitude
    // × direction. Phase 6 gives x = 0.6 − 3 × 0.05 = 0.45 and y = −0.6 + 3 × 0.05 × 0.4 = −0.54.
    const auto drag = std::get<cmd::CameraPanDrag>(*pan_pointer_command(g4, 6));
    EXPECT_NEAR(drag.ndc.x, 0.6f - 3.0f * 0.05f, 1e-6f);
    EXPECT_NEAR(drag.ndc.y, -0.6f + 3.0f * 0.05f * 0.4f, 1e-6f);
    EXPECT_FALSE(pan_pointer_command(g4, 11).has_value());
    EXPECT_TRUE(std::holds_alternative<cmd::CameraPanEnd>(*pan_pointer_command(g4, 13)));
    for (uint32_t phase : {14u, 15u}) EXPECT_FALSE(pan_pointer_command(g4, phase).has_value());
}

TEST(PanTestRun, PlayWaitsForTheGameThenFocusesAndFlies) {
    PanRun r;
    // Eight frames, 0 to 7, with the game running from frame 6. The gate's count holds at 1 until
    // then, so a slow start does not eat into the frames before the first gesture.
    r.play(pan_aim({}, "x,10,20", "2"), 6, 8);
    const auto& pushed = r.camera.port.pushed;
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(std::get<cmd::UiPress>(pushed[0].command).id.kind, UiButtonKind::MenuPlay);
    EXPECT_EQ(pushed[0].origin, CommandOrigin::system());
    EXPECT_EQ(r.g.frames, 3u) << "frames 1 to 5 waited at 1; frame 6 focused, frame 7 counted";
    ASSERT_EQ(pushed.size(), 3u);
    expect_near_direction(std::get<cmd::CameraFocus>(pushed[1].command).normal, 10.0, 20.0);
    EXPECT_EQ(std::get<cmd::CameraSetAltitude>(pushed[2].command).meters, 5.0);
    EXPECT_EQ(r.camera.port.runs, 2u) << "the bus runs with Play and with the focus";
}

TEST(PanTestRun, SixtyGesturesOverFramesSixtyTo1019) {
    PanRun r;
    r.play(pan_aim({}, {}, {}));
    EXPECT_EQ(r.first_press, 60u);
    // Gesture 59 begins at frame 60 + 59 × 16 = 1004 and lets go in its phase 13, frame 1017.
    EXPECT_EQ(r.last_release, 60u + 59u * 16u + 13u);
    EXPECT_EQ(r.frames_run, 1021u) << "the result comes at frame 1020";
    EXPECT_EQ(r.camera.port.pushed_of<cmd::CameraPanBegin>().size(), 60u);
    EXPECT_EQ(r.camera.port.pushed_of<cmd::CameraPanDrag>().size(), 360u);
    EXPECT_EQ(r.camera.port.pushed_of<cmd::CameraPanEnd>().size(), 60u);
    // One focus at the start and one reset at the opening of each of the 60 gestures.
    EXPECT_EQ(r.camera.port.pushed_of<cmd::CameraFocus>().size(), 61u);
    for (const BusRecord& rec : r.camera.port.pushed) {
        const bool gesture = std::holds_alternative<cmd::CameraPanBegin>(rec.command) ||
                             std::holds_alternative<cmd::CameraPanDrag>(rec.command) ||
                             std::holds_alternative<cmd::CameraPanEnd>(rec.command);
        EXPECT_EQ(rec.origin, gesture ? CommandOrigin::pc() : CommandOrigin::system());
    }
    // The 2 are the runs with Play and with the first focus; 960 is 60 × 16, so the phases without
    // a pointer command run the bus too.
    EXPECT_EQ(r.camera.port.runs, 2u + 960u) << "every gesture frame runs the bus";
}

// The verdicts: each run slides the camera `drag_m` per drag (six drags a gesture) and may
// add one jump; the reset to the start focus of every gesture counts for the worst step only.
TEST(PanTestRun, ResultLineAndVerdict) {
    struct Case {
        const char* what;
        std::optional<std::string> alt;
        double drag_m;
        std::optional<uint32_t> jump_at;
        double jump_m;
        int code;
        std::string result;
        bool still;
        size_t jump_lines;
    };
    // Both thresholds scale with the altitude: 8 × 326 = 2608 for a single step and 3 × 326 = 978
    // for the total. Drags of 10 m slide 60 m a gesture, so the reset that undoes them is the
    // worst step, while the total leaves resets out: 360 × 10 = 3600. The jump adds 3000 to both
    // figures, 3060 on the reset and 6600 in all.
    const Case cases[] = {
        {"the camera follows", {}, 10.0, {}, 0.0, EXIT_OK,
         "PANTEST_RESULT worst_step=60.0 м (порог срыва 2608.0 м); суммарный сдвиг 3600.0 м (порог живости 978.0 м); "
         "ground 12.5 alt 326.0",
         false, 0},
        {"at VESK_ALT 2 the thresholds are 40 m and 15 m", "2", 1.0, {}, 0.0, EXIT_OK,
         "PANTEST_RESULT worst_step=6.0 м (порог срыва 40.0 м); суммарный сдвиг 360.0 м (порог живости 15.0 м); "
         "ground 12.5 alt 5.0",
         false, 0},
        {"a camera that never moves", {}, 0.0, {}, 0.0, EXIT_FAIL,
         "PANTEST_RESULT worst_step=0.0 м (порог срыва 2608.0 м); суммарный сдвиг 0.0 м (порог живости 978.0 м); "
         "ground 12.5 alt 326.0",
         true, 0},
        {"a total below 3 × altitude", "100", 0.8, {}, 0.0, EXIT_FAIL,
         "PANTEST_RESULT worst_step=4.8 м (порог срыва 800.0 м); суммарный сдвиг 288.0 м (порог живости 300.0 м); "
         "ground 12.5 alt 100.0",
         true, 0},
        // Drag 45 is gesture 7's fourth drag (phase 8); the next gesture's reset jumps back further.
        {"one jump breaks away", {}, 10.0, 45u, 3000.0, EXIT_FAIL,
         "PANTEST_RESULT worst_step=3060.0 м (порог срыва 2608.0 м); суммарный сдвиг 6600.0 м (порог живости 978.0 м); "
         "ground 12.5 alt 326.0",
         false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanRun r;
        r.camera.drag_m = c.drag_m;
        r.camera.jump_at = c.jump_at;
        r.camera.jump_m = c.jump_m;
        r.play(pan_aim({}, {}, c.alt));
        ASSERT_TRUE(r.camera.port.ended.has_value());
        const GateEnd& end = *r.camera.port.ended;
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.stream, ResultStream::StdErr);
        // For a camera that moved too little the closing line is the stillness message, so the
        // measured figures must have gone to the error lines just before it.
        if (c.still) {
            EXPECT_EQ(end.line, PAN_STILL_LINE);
            ASSERT_FALSE(r.camera.port.err.empty());
            EXPECT_EQ(r.camera.port.err.back(), c.result) << "the result line comes first";
        } else {
            EXPECT_EQ(end.line, c.result);
        }
        EXPECT_EQ(r.count_err("PANTEST: скачок "), c.jump_lines);
    }
}

TEST(PanTestRun, JumpLinesNameTheGesture) {
    PanRun r;
    r.camera.jump_at = 45u;
    r.camera.jump_m = 3000.0;
    r.play(pan_aim({}, {}, {}));
    std::vector<std::string> jumps;
    for (const std::string& l : r.camera.port.err)
        if (l.starts_with("PANTEST: скачок ")) jumps.push_back(l);
    // One jump makes two lines: the drag that leaps 3010 m at phase 8 of gesture 7, and the reset
    // at phase 0 of gesture 8 that takes back 3060 m. Both exceed 2608 m.
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_TRUE(jumps[0].ends_with(" м (заход 7, шаг 8, amp 0.05, dir (0,-1))")) << jumps[0];
    EXPECT_TRUE(jumps[1].ends_with(" м (заход 8, шаг 0, amp 0.15, dir (0,-1))")) << jumps[1];
    EXPECT_EQ(pan_jump_line(512.25, 3, 4, pan_gesture(3)), "PANTEST: скачок 512.25 м (заход 3, шаг 4, amp 0.01, dir (-1,0.4))");
}

}  // namespace
}  // namespace vesk::demo_gates

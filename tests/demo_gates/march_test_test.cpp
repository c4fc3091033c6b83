/*
 * Checks the march gate from reading its environment variables to its result line, in open ground
 * and through the enemy base. The geometry is tested by itself in march_points, and the full runs
 * then compare the gate's commands with those same points. MarchRun steps the gate against a
 * FakePort and an ArmyView, and the tests play the part of the game by switching to playing,
 * raising the unit count and filling in the army. It keeps frame time and world time apart,
 * because the steps up to the march are timed by frames and the pictures by world ticks.
 */
#include "demo_gates/march_test.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

#include "core/env.h"
#include "demo_gates/bustest.h"
#include "fake_port.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

double metres(const DVec3& a, const DVec3& b) { return vesk::ground_distance_m(a, b); }

reply::Camera CAMERA{10.0, 20.0, 300.0};
// The focus comes from the camera and the base from the focus. Objects at namespace scope are
// initialised in the order they are defined within a file, so these definitions must keep their
// order.
const DVec3 MARCH_TEST_FOCUS = camera_focus(CAMERA);
// The scripted enemy base about 450 m from the start, north of the camera's focus.
const DVec3 MARCH_TEST_BASE = moved_along(MARCH_TEST_FOCUS, tangent_basis(MARCH_TEST_FOCUS).north, 450.0);

// Removes what an earlier run left and returns the path without making the folder, so a test can
// check that the gate makes it. Tests use different names so that their pictures can't mix.
std::string march_test_fresh_folder(std::string_view name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "march" / name;
    std::filesystem::remove_all(dir);
    return dir.string();
}

// The gate as the frame runs it: the table's clock, then the machine, in frames of 1/8 s. The
// world runs beside it, `world_per_frame_s` of world time a frame (by default the frame's dt).
struct MarchRun {
    FakePort port;
    MarchGate gate;
    ArmyView view;
    float time_s = 0.0f;
    // World time, from which the tick is worked out. It equals time_s as long as world_per_frame_s
    // is empty.
    double world_s = 0.0;
    std::optional<double> world_per_frame_s;

    // The view has an enemy base in both modes, and a test that needs none resets it. The odd
    // count of 41 units makes the number in the click lines easy to recognise.
    MarchRun(bool base, std::string dir) {
        gate.enabled = true;
        gate.base = base;
        gate.dir = std::move(dir);
        port.view.playing = false;
        port.view.in_menu = true;
        port.camera = CAMERA;
        view.enemy_base = MARCH_TEST_BASE;
        view.live_units = 41;
    }
    void frame(float dt = 0.125f) {
        time_s += dt;
        world_s += world_per_frame_s.value_or(dt);
        // The world runs at 30 ticks a second, so 2.5 s are 75 ticks. The small addition keeps a
        // sum that rounded to just under a whole tick from being cut down to the one before.
        view.tick = static_cast<uint64_t>(std::floor(world_s * 30.0 + 1e-6));
        if (gate_clock(gate, dt)) march_step(gate, port, view);
    }
    // Runs frames up to and including t, with a tolerance for rounding, and stops when the gate
    // ends. Tests use it to stand one frame before an event and then exactly on it.
    void frames_until(float t) {
        while (time_s + 0.125f <= t + 1e-4f && !port.ended) frame();
    }
    void play() {
        port.view.playing = true;
        port.view.in_menu = false;
    }
};

TEST(MarchTest, TheModeIsBaseOnlyForTheExactValueAndTheFolderHasADefault) {
    struct Case { std::optional<std::string> value; bool enabled; bool base; };
    // The comparison is exact: another case or a trailing space still enables the gate, but in
    // open-ground mode. Without the variable the gate stays off.
    const Case cases[] = {
        {"base", true, true}, {"Base", true, false}, {"BASE", true, false},
        {"base ", true, false}, {"", true, false}, {"1", true, false}, {std::nullopt, false, false},
    };
    // Unset here so that the loop sees the default folder whatever the environment of the test
    // process holds.
    env::Override dir("VESK_MARCHDIR", std::nullopt);
    for (const Case& c : cases) {
        env::Override on("VESK_MARCHTEST", c.value);
        const MarchGate g = MarchGate::from_env();
        EXPECT_EQ(g.enabled, c.enabled) << c.value.value_or("(unset)");
        EXPECT_EQ(g.base, c.base) << c.value.value_or("(unset)");
        EXPECT_EQ(g.dir, "works/screenshots/marchtest");
    }
    env::Override on("VESK_MARCHTEST", "base");
    // Overrides the same variable again while the first override is still in scope, and the newer
    // value must win.
    env::Override set("VESK_MARCHDIR", "out/m");
    EXPECT_EQ(MarchGate::from_env().dir, "out/m");
}

TEST(MarchTest, MarchPointsOnOpenGroundAndThroughTheBase) {
    // The base lies 450 m north of the focus, so stepping 500 m away from it puts the camera 950 m
    // from the base. The target continues on the same line, to 1500 m from the focus.
    const MarchPoints open = march_points(false, MARCH_TEST_FOCUS, MARCH_TEST_BASE);
    EXPECT_NEAR(metres(open.camera, MARCH_TEST_FOCUS), 500.0, 0.01);
    EXPECT_NEAR(metres(open.camera, MARCH_TEST_BASE), 950.0, 0.01) << "directly away from the base";
    EXPECT_NEAR(metres(open.target, open.camera), 1000.0, 0.01);
    EXPECT_NEAR(metres(open.target, MARCH_TEST_FOCUS), 1500.0, 0.01) << "a further 1000 m away from the focus";

    const MarchPoints alone = march_points(false, MARCH_TEST_FOCUS, std::nullopt);
    // Compares with a point and not just a distance, since a distance of 500 m would hold in every
    // direction.
    EXPECT_NEAR(metres(alone.camera, moved_along(MARCH_TEST_FOCUS, tangent_basis(MARCH_TEST_FOCUS).east, 500.0)), 0.0, 0.01)
        << "east of the focus without a base";
    EXPECT_NEAR(metres(alone.target, MARCH_TEST_FOCUS), 1500.0, 0.01);

    // Both points lie on the line from the focus through the base, 400 m before it and 400 m
    // beyond: 450 − 400 = 50 m and 450 + 400 = 850 m from the focus.
    const MarchPoints through = march_points(true, MARCH_TEST_FOCUS, MARCH_TEST_BASE);
    EXPECT_NEAR(metres(through.camera, MARCH_TEST_BASE), 400.0, 0.01);
    EXPECT_NEAR(metres(through.camera, MARCH_TEST_FOCUS), 50.0, 0.01) << "on the spawn side";
    EXPECT_NEAR(metres(through.target, MARCH_TEST_BASE), 400.0, 0.01);
    EXPECT_NEAR(metres(through.target, MARCH_TEST_FOCUS), 850.0, 0.01) << "beyond the base";

    // With the focus on the base there is no direction between them to follow. The 800 m between
    // the two points shows that they still lie on opposite sides of the base.
    const MarchPoints over = march_points(true, MARCH_TEST_BASE, MARCH_TEST_BASE);
    EXPECT_NEAR(metres(over.camera, MARCH_TEST_BASE), 400.0, 0.01) << "a focus on the base takes a fixed tangent";
    EXPECT_NEAR(metres(over.target, over.camera), 800.0, 0.01);
}

// Both modes from Play to the result line.
TEST(MarchTest, ARunSpawnsThreeThousandMarchesAndFilmsEveryTwoAndAHalfSeconds) {
    struct Case {
        bool base;
        const char* mode_line;
        const char* move_line;
        uint32_t pictures;
        const char* first;
        const char* last;
        const char* result;
    };
    // Picture numbers start at 00, so the last name is one below the count. The {} in the result
    // is filled with the folder when the line is compared.
    const Case cases[] = {
        {false, "MARCHTEST: режим ОТКРЫТАЯ МЕСТНОСТЬ, камера на точку спавна",
         "MARCHTEST: 3 тессарин, Move на дальнюю точку; кадр каждые 2.5 с", 18, "march_open_00.png",
         "march_open_17.png", "MARCHTEST_RESULT OK: 18 кадров (открытая местность) в {}"},
        {true, "MARCHTEST: режим СКВОЗЬ БАЗУ, камера на точку спавна",
         "MARCHTEST: 3 тессарин, Move СКВОЗЬ базу; кадр каждые 2.5 с", 26, "march_base_00.png",
         "march_base_25.png", "MARCHTEST_RESULT OK: 26 кадров (сквозь базу) в {}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base ? "base" : "open");
        const std::string dir = march_test_fresh_folder(c.base ? "base" : "open");
        MarchRun run(c.base, dir);
        run.frames_until(0.375f);
        EXPECT_TRUE(run.port.pushed.empty()) << "Play after 0.5 s";
        run.frames_until(0.5f);
        ASSERT_EQ(run.port.pushed_of<cmd::UiPress>().size(), 1u);
        EXPECT_EQ(run.port.pushed_of<cmd::UiPress>()[0].id.kind, UiButtonKind::MenuPlay);
        EXPECT_EQ(run.port.err, (std::vector<std::string>{"MARCHTEST: Play через шину"}));
        run.frames_until(2.0f);
        EXPECT_TRUE(run.port.pushed_of<cmd::CameraFocus>().empty()) << "waits for the game";
        run.play();
        run.frame();
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << "the folder is made once the game runs";
        EXPECT_EQ(run.port.err.back(), c.mode_line);
        // The distances are checked in the test above, so these points serve as the expectation
        // here and show that the gate used the camera's focus and the view's base.
        const MarchPoints points = march_points(c.base, MARCH_TEST_FOCUS, MARCH_TEST_BASE);
        ASSERT_EQ(run.port.pushed_of<cmd::CameraFocus>().size(), 1u);
        EXPECT_NEAR(metres(run.port.pushed_of<cmd::CameraFocus>()[0].normal, points.camera), 0.0, 1e-6);
        EXPECT_EQ(run.port.pushed_of<cmd::CameraSetAltitude>().at(0).meters, 600.0);

        // Three clicks: 1.5 s after the camera step, then 3 s apart.
        const float start = run.time_s;
        // Clicks are due 1.5, 4.5 and 7.5 s after the camera step. Looking one frame earlier as
        // well catches a click that comes too soon.
        for (uint32_t k = 0; k < 3; ++k) {
            const float due = start + 1.5f + 3.0f * static_cast<float>(k);
            run.frames_until(due - 0.125f);
            EXPECT_EQ(run.port.clicks.size(), k) << "click " << k + 1 << " not before " << due;
            run.frames_until(due);
            ASSERT_EQ(run.port.clicks.size(), k + 1) << "click " << k + 1 << " at " << due;
            EXPECT_EQ(run.port.clicks.back().kind, UiButtonKind::DebugSpawn);
            EXPECT_EQ(run.port.err.back(),
                      fmt::format("MARCHTEST: клик «+1000» #{} (юнитов было {})", k + 1, run.view.live_units));
            // Added after the line is checked, because the line gives the count before the click:
            // 41, 1041, then 2041.
            run.view.live_units += 1000;
        }

        // The march 2 s after the third click, the enemy told to hold fire.
        run.view.own_alive = {0, 4, 7};
        // 20 m away from the spawn point, so a camera that follows the army can be told from one
        // that stayed where it was.
        run.view.own_centre = moved_along(points.camera, tangent_basis(points.camera).north, 20.0);
        const float third = run.time_s;
        run.frames_until(third + 1.875f);
        EXPECT_TRUE(run.port.pushed_of<cmd::Move>().empty());
        run.frames_until(third + 2.0f);
        ASSERT_EQ(run.port.pushed_of<cmd::Move>().size(), 1u);
        EXPECT_NEAR(metres(run.port.pushed_of<cmd::Move>()[0].target, points.target), 0.0, 1e-6);
        ASSERT_EQ(run.port.pushed_of<cmd::FactionStance>().size(), 1u);
        EXPECT_EQ(run.port.pushed_of<cmd::FactionStance>()[0].faction, 1u);
        EXPECT_FALSE(run.port.pushed_of<cmd::FactionStance>()[0].aggressive);
        EXPECT_EQ(run.port.pushed_of<cmd::Select>().at(0).ids, (std::vector<uint32_t>{0, 4, 7}));
        EXPECT_FALSE(run.port.pushed_of<cmd::Select>().at(0).additive);
        EXPECT_EQ(run.port.runs, 1u);
        EXPECT_EQ(run.port.err.back(), c.move_line);
        // Kept as they stand before the first picture; the count at the end is compared with this
        // one.
        const auto focus_pushes = run.port.pushed_of<cmd::CameraFocus>();
        const auto altitudes = run.port.pushed_of<cmd::CameraSetAltitude>();
        if (c.base) {
            ASSERT_EQ(focus_pushes.size(), 2u);
            EXPECT_EQ(focus_pushes[1].normal, MARCH_TEST_BASE) << "the camera watches the base";
            EXPECT_EQ(altitudes.back().meters, 650.0);
        } else {
            EXPECT_EQ(focus_pushes.size(), 1u);
            EXPECT_EQ(altitudes.size(), 1u);
        }

        // A picture every 2.5 s; the result 2.5 s after the last, when it is on disk.
        const float march = run.time_s;
        run.frames_until(march + 2.375f);
        EXPECT_TRUE(run.port.shots.empty());
        run.frames_until(march + 2.5f);
        ASSERT_EQ(run.port.shots.size(), 1u);
        EXPECT_EQ(run.port.shots[0], dir + "/" + c.first);
        // Picture k is due 2.5·k seconds after the march, so the last of 18 comes at 45 s and the
        // result at 47.5 s. This stops one frame short of the result.
        run.frames_until(march + 2.5f * static_cast<float>(c.pictures) + 2.375f);
        EXPECT_FALSE(run.port.ended);
        ASSERT_EQ(run.port.shots.size(), c.pictures);
        EXPECT_EQ(run.port.shots.back(), dir + "/" + c.last);
        for (uint32_t k = 0; k < c.pictures; ++k)
            EXPECT_EQ(run.port.shots[k], dir + "/" + march_picture_name(c.base, k));
        run.frame();
        ASSERT_TRUE(run.port.ended);
        // The format is chosen at run time from the case table, which fmt accepts only through
        // fmt::runtime.
        EXPECT_EQ(run.port.ended->line, fmt::format(fmt::runtime(c.result), dir));
        EXPECT_EQ(run.port.ended->code, EXIT_OK);
        EXPECT_EQ(run.port.shots.size(), c.pictures);
        // On open ground the camera follows the army's centre before each picture.
        const auto follows = run.port.pushed_of<cmd::CameraFocus>();
        // On open ground there is one focus from the camera step and 18 from the pictures, 19 in
        // all. Through the base the two earlier ones stay the only ones.
        EXPECT_EQ(follows.size(), focus_pushes.size() + (c.base ? 0u : c.pictures));
        EXPECT_EQ(follows.back().normal, c.base ? MARCH_TEST_BASE : *run.view.own_centre);
    }
}

TEST(MarchTest, ItFailsRightAfterTheGameStartsWithoutItsFolderOrItsBase) {
    const std::string parent = march_test_fresh_folder("blocked");
    // The helper only removes the folder, so it has to be made before a file can be put in it.
    std::filesystem::create_directories(parent);
    const std::string file = parent + "/file";
    std::ofstream(file) << "not a folder";
    std::error_code ec;
    // A folder can't be made below a regular file. The error's text is kept for the expected
    // lines, as its wording depends on the system.
    std::filesystem::create_directories(file + "/frames", ec);
    ASSERT_TRUE(ec) << "the fixture's folder must be impossible to make";

    struct Case { bool base; bool has_base; std::string dir; std::string line; };
    // A blocked folder fails both modes even with a base present. The last case has a usable
    // folder, so the absent base is the only reason left.
    const Case cases[] = {
        {false, true, file + "/frames", fmt::format("MARCHTEST_RESULT FAIL: папка кадров {}/frames: {}", file, ec.message())},
        {true, true, file + "/frames", fmt::format("MARCHTEST_RESULT FAIL: папка кадров {}/frames: {}", file, ec.message())},
        {true, false, parent + "/ok", "MARCHTEST_RESULT FAIL: вражеской базы нет (убери VESK_NOENEMY)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MarchRun run(c.base, c.dir);
        if (!c.has_base) run.view.enemy_base.reset();
        run.play();
        // Play is pressed in the frame at 0.5 s, and the failure must come in the very next one,
        // before any camera command.
        run.frames_until(0.5f);
        EXPECT_FALSE(run.port.ended);
        run.frame();
        ASSERT_TRUE(run.port.ended);
        EXPECT_EQ(run.port.ended->line, c.line);
        EXPECT_EQ(run.port.ended->code, EXIT_FAIL);
        EXPECT_TRUE(run.port.pushed_of<cmd::CameraFocus>().empty());
    }

    // Open ground needs no base: the camera goes east of the focus.
    MarchRun run(false, parent + "/open");
    run.view.enemy_base.reset();
    run.play();
    run.frames_until(0.625f);
    EXPECT_FALSE(run.port.ended);
    EXPECT_EQ(run.port.err.back(), "MARCHTEST: режим ОТКРЫТАЯ МЕСТНОСТЬ, камера на точку спавна");
}

// Frames slower than the world: each frame's clock gathers 0.1 s while the world runs 0.5 s
// (15 ticks). The pictures still come every 75 ticks of the march, so the series covers the same
// stretch of the march at any frame rate.
TEST(MarchTest, ThePicturesFollowTheWorldsTicksWhenFramesAreSlow) {
    for (const bool base : {false, true}) {
        SCOPED_TRACE(base ? "base" : "open");
        MarchRun run(base, march_test_fresh_folder(base ? "slow_base" : "slow_open"));
        run.view.own_alive = {2, 3};
        run.play();
        while (run.port.pushed_of<cmd::Move>().empty() && run.time_s < 20.0f) run.frame();
        ASSERT_EQ(run.port.pushed_of<cmd::Move>().size(), 1u) << "the march is under way";
        // The tick at which the march was ordered, from which the pictures are counted.
        const uint64_t march_tick = *run.view.tick;
        // Slowed only after the march has begun, so the steps before it keep their usual timing.
        // At 15 ticks a frame, 75 ticks take five frames, or 0.5 s of the frame clock. A series
        // timed by that clock would leave 25 frames, or 375 ticks, between pictures.
        run.world_per_frame_s = 0.5;
        std::vector<uint64_t> shot_ticks;
        // The base series needs 27 intervals of five frames, 135 in all, so the bound of 400 only
        // ends a run that is stuck.
        for (int k = 0; k < 400 && !run.port.ended; ++k) {
            run.frame(0.1f);
            // Notes the world's tick in the frame where a new picture was asked for.
            if (run.port.shots.size() > shot_ticks.size()) shot_ticks.push_back(*run.view.tick);
        }
        const uint32_t pictures = base ? 26u : 18u;
        ASSERT_EQ(shot_ticks.size(), pictures);
        EXPECT_EQ(shot_ticks[0], march_tick + 75);
        for (size_t k = 1; k < shot_ticks.size(); ++k) EXPECT_EQ(shot_ticks[k] - shot_ticks[k - 1], 75u) << k;
        ASSERT_TRUE(run.port.ended);
        EXPECT_EQ(*run.view.tick, shot_ticks.back() + 75) << "the result 2.5 s of the world after the last picture";
        EXPECT_EQ(run.port.ended->code, EXIT_OK);
    }
}

// No wall-time bound of its own: the series waits for its picture however long it takes (the
// watchdog ends a stuck run).
TEST(MarchTest, APictureNotYetOnDiskHoldsTheSeriesWithoutEndingIt) {
    MarchRun run(false, march_test_fresh_folder("missing"));
    // Pictures are still asked for but don't appear on disk, which is what the gate waits for
    // before going on.
    run.port.shots_written = false;
    run.view.own_alive = {1};
    run.play();
    // The march starts at 10.125 s and the first picture comes at 12.625 s. The second would be
    // due at 15.125 s, just after this stop.
    run.frames_until(15.0f);
    ASSERT_EQ(run.port.shots.size(), 1u);
    run.frames_until(40.0f);
    EXPECT_EQ(run.port.shots.size(), 1u) << "the next picture waits for the last one";
    EXPECT_FALSE(run.port.ended);
    // Moves the port's clock alone by two hours, to show that the wait isn't limited by it.
    run.port.clock += std::chrono::hours(2);
    run.frame();
    EXPECT_FALSE(run.port.ended) << run.port.ended->line;
    EXPECT_EQ(run.port.shots.size(), 1u);
    // Puts just the first picture on disk. The second is then asked for and is absent in its turn,
    // so the count stays at 2 until 45 s.
    run.port.files.insert(run.port.shots[0]);
    run.frames_until(45.0f);
    EXPECT_EQ(run.port.shots.size(), 2u) << "the series goes on once the picture is there";
}

}  // namespace
}  // namespace vesk::demo_gates

// The in-game screenshot: when the switches ask for one, the camera data written beside it,
// where it goes, and the shot itself on a real GPU context on a hidden window.
#include "app/frame/ingame_shot.h"
#include "audio/audio_system.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <fstream>
#include <iterator>

#include <unistd.h>

#include "app/app_fixture.h"
#include "app/offscreen.h"
#include "core/env.h"
#include "core/log.h"
#include "files/file_read.h"
#include "gpu/state.h"
#include "sim_thread/sim_thread.h"
#include "texture/image_codec.h"

namespace vesk::app {
namespace {

// Checks screenshots in two layers. The pure functions come first: shot_switches_due gets a time
// and the two switch values and keeps its memory in ShotSwitches, while shot_place and
// shot_sidecar turn a camera into the JSON line. The IngameShot cases then run on a hidden window
// and look at the files on disk. There take_ingame_shot writes at once, whereas
// ingame_screenshot_step first decides whether a shot is due, from the switches or from a request
// held in the AppState as a flag and a list of paths. Taking the shot uses up both.
TEST(ShotSwitches, F12TestTakesOneShotAtTheFirstFrameFromSixSeconds) {
    ShotSwitches sw;
    const std::optional<std::string> on = "1";
    // Whole seconds are counted: 5.02 and 5.99 are still 5.
    for (const float t : {3.0f, 5.0f, 5.02f, 5.99f}) EXPECT_FALSE(shot_switches_due(sw, t, on, std::nullopt)) << t;
    EXPECT_TRUE(shot_switches_due(sw, 6.0f, on, std::nullopt));
    EXPECT_FALSE(shot_switches_due(sw, 6.04f, on, std::nullopt));
    EXPECT_FALSE(shot_switches_due(sw, 60.0f, on, std::nullopt));
    ShotSwitches unset;
    EXPECT_FALSE(shot_switches_due(unset, 60.0f, std::nullopt, std::nullopt));
    ShotSwitches empty;  // an empty value is set
    EXPECT_TRUE(shot_switches_due(empty, 6.0f, std::string(), std::nullopt));
}

// Frames of 0.1 s from 0 to 35 s; the times of the shots taken.
std::vector<float> periodic_shots(const std::optional<std::string>& every) {
    ShotSwitches sw;
    std::vector<float> at;
    // The 351 frames share one ShotSwitches, because the function compares each time with the
    // interval it last fired in.
    for (int i = 0; i <= 350; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        if (shot_switches_due(sw, t, std::nullopt, every)) at.push_back(t);
    }
    return at;
}

// An interval below one second, or text that is not wholly a number such as 10s, turns the
// periodic shots off instead of falling back to some default.
TEST(ShotSwitches, EveryIntervalOfAtLeastOneSecond) {
    EXPECT_TRUE(periodic_shots("0.5").empty());
    EXPECT_TRUE(periodic_shots("abc").empty());
    EXPECT_TRUE(periodic_shots("10s").empty());
    const std::vector<float> ten = periodic_shots("10");
    ASSERT_EQ(ten.size(), 3u);
    // The tolerance is a little over one frame of 0.1 s: i * 0.1f can land just under a multiple
    // of ten, and the shot then comes one frame later.
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(ten[k], 10.0f * static_cast<float>(k + 1), 0.11f) << k;
    const std::vector<float> two = periodic_shots("2");  // the first waits for 5 s
    ASSERT_FALSE(two.empty());
    EXPECT_NEAR(two[0], 5.1f, 0.01f);
    EXPECT_EQ(two.size(), 16u);  // 6, 8, ... 34 and the one just after 5
}

// The index of the current interval is stored, not a count of shots. 11 s is in interval 1 and 45
// s in interval 4, so the frame at 45 s fires once for 20, 30 and 40 together, and 45.1 s is still
// in interval 4.
TEST(ShotSwitches, AnIntervalMissedByASlowFrameGivesOneShot) {
    ShotSwitches sw;
    const std::optional<std::string> every = "10";
    EXPECT_TRUE(shot_switches_due(sw, 11.0f, std::nullopt, every));
    EXPECT_TRUE(shot_switches_due(sw, 45.0f, std::nullopt, every));
    EXPECT_FALSE(shot_switches_due(sw, 45.1f, std::nullopt, every));
    EXPECT_EQ(sw.periodic_index, 4u);
}

// The text is compared whole, so key order, spacing and rounding are all fixed: five decimals for
// the angles and one for the height, where 1234.56 becomes 1234.6. Longitude is zero on the z axis
// and grows towards x, which puts (1, 1, 0) at 90 degrees east and 45 north.
TEST(ShotSidecar, OneLineOfSevenKeysInOrder) {
    Camera orbit;
    orbit.focus = {0.0, 0.0, 1.0};
    orbit.distance = 600.0;
    EXPECT_EQ(shot_sidecar(1700000000000, shot_place(orbit, nullptr), 42, 1280, 720),
              R"({"unix_ms":1700000000000,"lon":0.00000,"lat":0.00000,"altitude_m":600.0,"tick":42,"width":1280,"height":720})");
    Camera east;
    east.focus = glm::normalize(DVec3(1.0, 1.0, 0.0));
    east.distance = 1234.56;
    EXPECT_EQ(shot_sidecar(1, shot_place(east, nullptr), 0, 1, 1),
              R"({"unix_ms":1,"lon":90.00000,"lat":45.00000,"altitude_m":1234.6,"tick":0,"width":1,"height":1})");
}

// In pose mode the height is the eye's distance from the centre, less R and the ground. With 500 m
// over R and a stored ground of 120 the result is 380; a terrain, when given, replaces the stored
// ground. At 100 m the difference would be -20, which is held at zero.
TEST(ShotSidecar, PoseHeightOverTheTerrainOrTheStoredGroundNeverBelowZero) {
    Camera c;
    c.ground = 120.0;
    const DVec3 up{0.0, 0.0, 1.0};
    c.mode = PoseMode{up * (R + 500.0), up, {0.0, 1.0, 0.0}, 1.0f};
    EXPECT_NEAR(shot_place(c, nullptr).altitude_m, 380.0, 1e-6);  // no terrain: the stored ground
    const Terrain flat = Terrain::flat_terrain();
    EXPECT_NEAR(shot_place(c, &flat).altitude_m, 500.0 - flat.height_at(up), 1e-6);
    c.mode = PoseMode{up * (R + 100.0), up, {0.0, 1.0, 0.0}, 1.0f};
    const ShotPlace below = shot_place(c, nullptr);
    EXPECT_EQ(below.altitude_m, 0.0);
    // Searching for the text as well rules out a negative zero, which would compare equal to 0.0
    // above but print a minus sign.
    EXPECT_NE(shot_sidecar(5, below, 1, 2, 3).find(R"("altitude_m":0.0,)"), std::string::npos);
}

// Binary mode keeps the bytes as written for the exact comparison. A file that cannot be opened
// gives an empty string, so a missing sidecar fails the comparison.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Decodes the picture instead of trusting its name. A file that cannot be read or decoded gives 0
// by 0, which matches no expected size.
std::pair<uint32_t, uint32_t> png_size(const std::filesystem::path& p) {
    auto bytes = files::read_file(p, 64u << 20);
    if (!bytes) return {0, 0};
    auto image = texture::decode_rgba8(*bytes);
    if (!image) return {0, 0};
    return {image->width, image->height};
}

// Counts the direct entries of a folder. A folder that does not exist counts as 0, since the shot
// may not have created it, and a good shot adds 2: the PNG and its sidecar.
size_t files_in(const std::filesystem::path& dir) {
    if (!std::filesystem::exists(dir)) return 0;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// Both switches are unset while a test runs, so a value in the tester's own environment cannot add
// shots to the counts. A test that needs a switch overrides it again in its own scope.
class IngameShot : public test::HiddenWindowState {
protected:
    IngameShot() : HiddenWindowState("shot_test") {}

    AppState& build(int w = 96, int h = 64) { return HiddenWindowState::build(w, h); }

    std::filesystem::path shots() const { return data_dir / "screenshots"; }

    env::Override no_f12{"VESK_F12TEST", std::nullopt};
    env::Override no_every{"VESK_F12_EVERY", std::nullopt};
};

// The shot has the window's size even when the scene is rendered at half scale: 96 by 64 both
// times, not 48 by 32. The two shots get different times, 1000 and 2000, which keeps their default
// file names apart.
TEST_F(IngameShot, WindowSizeAndFormatAtHalfScaleAsAtFull) {
    AppState& s = build(96, 64);
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        // The blit bind group has to be rebuilt when set_render_scale reports a change, before
        // anything is drawn with it.
        if (s.gpu.set_render_scale(scale)) s.rebuild_blit_bind_group();
        s.gpu.render_scale = scale;
        const gpu::TextureDesc desc = ingame_shot_desc(s.gpu);
        EXPECT_EQ(desc.label, "ingame-shot");
        EXPECT_EQ(desc.size.width, 96u);
        EXPECT_EQ(desc.size.height, 64u);
        EXPECT_EQ(desc.format, s.gpu.config.format);
        // Counted after the scale change, so that objects made by the resize are not taken for
        // ones left over by the shot.
        const size_t live = s.gpu.device.live_objects();
        const auto paths = take_ingame_shot(s, scale == 1.0f ? 1000 : 2000);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(png_size(paths[0]), (std::pair<uint32_t, uint32_t>{96, 64}));
        EXPECT_EQ(s.gpu.device.live_objects(), live);  // texture and view released
    }
}

// Without a requested path the name is made from the time passed in, and the sidecar adds .json to
// the whole name, giving .png.json.
TEST_F(IngameShot, DefaultFileSidecarLineAndNotice) {
    AppState& s = build();
    s.camera.focus = {0.0, 0.0, 1.0};
    s.camera.distance = 600.0;
    s.last_snapshot_tick = 77;
    log::Capture cap;
    const auto paths = take_ingame_shot(s, 1700000000000);
    const std::filesystem::path want = shots() / "tessarin_1700000000000.png";
    EXPECT_EQ(paths, std::vector<std::filesystem::path>{want});
    EXPECT_TRUE(std::filesystem::exists(want));
    EXPECT_EQ(read_text(want.string() + ".json"),
              R"({"unix_ms":1700000000000,"lon":0.00000,"lat":0.00000,"altitude_m":600.0,"tick":77,"width":96,"height":64})");
    EXPECT_TRUE(cap.contains("📷 СКРИНШОТ сохранён: " + want.string()));
    EXPECT_EQ(s.shot_text, "СКРИНШОТ: " + want.string());
    EXPECT_EQ(s.shot_left, 3.0f);
    EXPECT_FALSE(s.screenshot_requested);
}

// The extension .xyz makes the write fail. The flag and the path are cleared all the same, so a
// bad path is not tried again on the next frame.
TEST_F(IngameShot, AFailedWriteLogsAndLeavesNoSidecarNoNotice) {
    AppState& s = build();
    s.screenshot_requested = true;
    s.screenshot_paths = {(data_dir / "x.xyz").string()};
    log::Capture cap;
    EXPECT_TRUE(take_ingame_shot(s, 5).empty());
    EXPECT_TRUE(cap.contains("скриншот не сохранён: "));
    EXPECT_FALSE(std::filesystem::exists(data_dir / "x.xyz.json"));
    EXPECT_EQ(s.shot_left, 0.0f);
    EXPECT_TRUE(s.shot_text.empty());
    EXPECT_TRUE(s.screenshot_paths.empty());
    EXPECT_FALSE(s.screenshot_requested);
}

TEST_F(IngameShot, AQueryPathMakesItsFolderAndIsTakenByOneShotOfSeveralRequests) {
    AppState& s = build();
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The query's path is relative and resolves against the working directory, which is moved into
    // the test's own data folder and put back after the steps.
    std::filesystem::current_path(data_dir);
    s.bus_query(query::Screenshot{"works/screenshots/x/01.png"});
    s.screenshot_requested = true;  // a key press as well: still one shot
    ASSERT_TRUE(s.screenshot_requested);
    ingame_screenshot_step(s, s.started_at);
    // The second step finds nothing pending; a shot here would leave files in the default folder,
    // which is checked below.
    ingame_screenshot_step(s, s.started_at);
    std::filesystem::current_path(cwd);
    const std::filesystem::path dir = data_dir / "works/screenshots/x";
    EXPECT_TRUE(std::filesystem::exists(dir / "01.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "01.png.json"));
    EXPECT_EQ(files_in(dir), 2u);
    EXPECT_TRUE(s.screenshot_paths.empty());
    EXPECT_EQ(files_in(shots()), 0u);
    // The path was consumed: the next request goes to the default folder.
    s.screenshot_requested = true;
    ingame_screenshot_step(s, s.started_at);
    EXPECT_EQ(files_in(shots()), 2u);
}

// Both queries were answered ok, so both pictures are written, each with its camera data.
TEST_F(IngameShot, TwoQueriesInOneFrameWriteBothPictures) {
    AppState& s = build();
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(data_dir);
    // The replies are made when the query is taken, before a file exists; the step afterwards does
    // the writing for both paths.
    const Reply first = s.bus_query(query::Screenshot{"works/a/1.png"});
    const Reply second = s.bus_query(query::Screenshot{"works/b/2.png"});
    ingame_screenshot_step(s, s.started_at);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(std::get<reply::Screenshot>(first), (reply::Screenshot{"works/a/1.png", true}));
    EXPECT_EQ(std::get<reply::Screenshot>(second), (reply::Screenshot{"works/b/2.png", true}));
    for (const char* p : {"works/a/1.png", "works/b/2.png"}) {
        EXPECT_TRUE(std::filesystem::exists(data_dir / p)) << p;
        EXPECT_TRUE(std::filesystem::exists(data_dir / (std::string(p) + ".json"))) << p;
    }
    EXPECT_FALSE(s.screenshot_requested);
    EXPECT_EQ(files_in(shots()), 0u);
    EXPECT_EQ(s.shot_text, "СКРИНШОТ: works/b/2.png");  // the notice names the last one
}

// The request must outlive a frame that never reaches the screenshot step. If the flag were
// cleared at the start of a frame, this key press would be lost.
TEST_F(IngameShot, ARequestOfAFrameThatEndsEarlyWaitsForTheNextShotStep) {
    AppState& s = build();
    s.sim = Simulation::create(0, 7, glm::vec3(0.0f, 0.0f, 1.0f));
    s.playing = true;
    s.screenshot_requested = true;
    s.frame();  // no terrain: the frame ends before its screenshot step
    EXPECT_TRUE(s.screenshot_requested);
    EXPECT_EQ(files_in(shots()), 0u);
    ingame_screenshot_step(s, s.started_at);
    EXPECT_FALSE(s.screenshot_requested);
    EXPECT_EQ(files_in(shots()), 2u);
    // The simulation thread is stopped explicitly before the test ends and its state is torn down.
    s.sim_thread->stop();
}

// Same timing as in the pure test, but through the step, which measures time from started_at: 3 s
// and 5.9 s count as 3 and 5 whole seconds, 6 s fires, and 9 s does not because f12test_done is
// set.
TEST_F(IngameShot, TheSwitchesActThroughTheStepOnce) {
    AppState& s = build();
    env::Override f12("VESK_F12TEST", "1");
    ingame_screenshot_step(s, s.started_at + std::chrono::seconds(3));
    EXPECT_EQ(files_in(shots()), 0u);
    ingame_screenshot_step(s, s.started_at + std::chrono::milliseconds(5900));
    EXPECT_EQ(files_in(shots()), 0u);
    ingame_screenshot_step(s, s.started_at + std::chrono::seconds(6));
    ingame_screenshot_step(s, s.started_at + std::chrono::seconds(9));
    EXPECT_EQ(files_in(shots()), 2u);  // one PNG and its sidecar
    EXPECT_TRUE(s.f12test_done);
}

// The state is not playing, so the frame takes the menu's way and must leave the wind target at 0.
// The volume starts apart from it at 0.7, so a target following the volume would show.
TEST_F(IngameShot, MenuFramesRunNoCues) {
    AppState& s = build();
    s.audio->wind_volume = 0.7f;
    s.audio->wind_target = 0.0f;
    s.frame();
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.audio->wind_target, 0.0f);
}

}  // namespace
}  // namespace vesk::app

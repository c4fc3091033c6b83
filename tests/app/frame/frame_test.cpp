// The frame on a real GPU context: the passes it records, the scene resolution, capture and
// a playing frame without terrain. The state is built on a hidden window.
#include <gtest/gtest.h>
#include <thread>
#include <chrono>

#include <SDL2/SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "app/app_state.h"
#include "app/render/capture.h"
#include "core/env.h"
#include "core/threads.h"
#include "geo/sphere.h"
#include "gpu/recording.h"
#include "gpu/state.h"
#include "net_match/fixture_server.h"
#include "net_match/lobby.h"
#include "shadow_map/shadow_map.h"
#include "sim_thread/sim_thread.h"
#include "texture/image_codec.h"
#include "app/app_fixture.h"
#include "app/offscreen.h"

using namespace vesk;

namespace {

// Narrows the hidden-window state to what the frame tests need: a small default window, which
// keeps the many frames cheap, and a way to join the fixture server.
class FrameFixture : public test::HiddenWindowState {
protected:
    FrameFixture() : HiddenWindowState("frame_test") {}

    AppState& build(int w = 96, int h = 64) { return HiddenWindowState::build(w, h); }

    // The lobby connected to the fixture server, menu frames running until the link is up.
    static bool connect_lobby(AppState& s, net_match::testing::FixtureServer& server) {
        // The address and name must be in place before lobby_connect runs, and the empty print
        // function keeps the lobby's lines out of the test output.
        s.net->server = server.address();
        s.net->name = "p";
        s.net->print = [](const std::string&) {};
        net_match::lobby_connect(*s.net, *s.lobby);
        return server.wait_for([&] {
            s.frame();
            return s.net->connection != nullptr;
        });
    }
};

// The labels of the passes a command buffer holds, shadow passes left out.
std::vector<std::string> pass_labels(const gpu::CommandBuffer& buffer) {
    std::vector<std::string> out;
    const gpu::RecordingStorage& rec = *buffer->storage;
    // A begin command holds only an index; the label sits in the recording's pass table.
    for (const gpu::Command& c : rec.commands)
        if (auto* begin = std::get_if<gpu::CmdBeginPass>(&c)) {
            const std::string& label = rec.passes[begin->pass].label;
            if (!label.starts_with("shadow")) out.push_back(label);
        }
    return out;
}

// Each instanced draw of six corners (the canvas's rectangles) as "pass label: instances".
std::vector<std::string> canvas_draws(const gpu::CommandBuffer& buffer) {
    std::vector<std::string> out;
    const gpu::RecordingStorage& rec = *buffer->storage;
    std::string pass;
    for (const gpu::Command& c : rec.commands) {
        // Render passes do not nest, so the latest begin command names the pass that a following
        // draw belongs to.
        if (auto* begin = std::get_if<gpu::CmdBeginPass>(&c)) pass = rec.passes[begin->pass].label;
        if (auto* draw = std::get_if<gpu::CmdDraw>(&c); draw && draw->vertex_count == 6)
            out.push_back(pass + ": " + std::to_string(draw->instance_count));
    }
    return out;
}

// Holds copies of the strings, so it stays valid after the command buffer has been submitted.
struct Recorded {
    std::vector<std::string> passes;
    std::vector<std::string> canvas;
};

// Takes a surface image, records one frame into it, reads the recording and submits it. The checks
// are EXPECT because the ASSERT macros cannot be used in a function that returns a value.
Recorded record_passes(AppState& s) {
    auto image = s.gpu.surface.current_texture();
    EXPECT_TRUE(image.has_value());
    auto view = s.surface_view_for(image->texture);
    EXPECT_TRUE(view.has_value());
    auto encoder = s.gpu.device.create_command_encoder("enc");
    s.record_frame_passes(encoder, *view);
    auto buffer = encoder.finish();
    EXPECT_TRUE(buffer.has_value());
    Recorded r{pass_labels(*buffer), canvas_draws(*buffer)};  // read before submit takes the recording
    EXPECT_TRUE(s.gpu.queue.submit(*buffer).has_value());
    return r;
}

std::vector<std::string> recorded_passes(AppState& s) { return record_passes(s).passes; }

// Simulation threads started since `before`, once there are `want` of them or after 5 s: a
// thread names itself only once it runs.
size_t sim_threads_since_soon(const threads::List& before, size_t want) {
    size_t n = threads::named(threads::since(before), "tessarin-sim");
    // 500 waits of 10 ms make the 5 s. If the count never matches, the last one seen is returned,
    // so the caller's comparison reports the real number.
    for (int i = 0; i < 500 && n != want; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = threads::named(threads::since(before), "tessarin-sim");
    }
    return n;
}

TEST_F(FrameFixture, PassesFollowTheRenderScale) {
    AppState& s = build();
    struct Case {
        float scale;
        std::vector<std::string> passes;
    };
    // 0.9995 counts as full size and keeps the single pass. At 0.5 the world goes to its own
    // smaller target, is stretched onto the window, and the interface is then drawn at window
    // resolution.
    for (const Case& c : {Case{1.0f, {"main-pass"}}, Case{0.9995f, {"main-pass"}},
                          Case{0.5f, {"world-pass", "blit-pass", "ui-pass"}}}) {
        // A bind group keeps the texture view it was made with, so it is rebuilt when
        // set_render_scale reports a change. The field is then written as well, so that the
        // recording sees exactly the case's scale.
        if (s.gpu.set_render_scale(c.scale)) s.rebuild_blit_bind_group();
        s.gpu.render_scale = c.scale;
        EXPECT_EQ(recorded_passes(s), c.passes) << c.scale;
    }
}

TEST_F(FrameFixture, TheInterfacePassDrawsTheUploadedCanvasOnTop) {
    AppState& s = build();
    s.ui.begin(96, 64);
    // Three boxes become one draw of three instances, which is the number after the pass label in
    // the expected lists.
    for (int i = 0; i < 3; ++i) s.ui.box(4.0f * i, 2.0f, 3.0f, 3.0f, Rgba{1, 1, 1, 1});
    s.ui.upload(s.gpu.queue);
    struct Case {
        float scale;
        std::vector<std::string> canvas;
    };
    // The interface is drawn once, after the world: never into the scene-resolution pass.
    for (const Case& c : {Case{1.0f, {"main-pass: 3"}}, Case{0.5f, {"ui-pass: 3"}}}) {
        if (s.gpu.set_render_scale(c.scale)) s.rebuild_blit_bind_group();
        s.gpu.render_scale = c.scale;
        EXPECT_EQ(record_passes(s).canvas, c.canvas) << c.scale;
    }
    // Beginning again empties the canvas, but the GPU side learns of it only through the upload.
    s.ui.begin(96, 64);
    s.ui.upload(s.gpu.queue);  // an empty canvas draws nothing
    EXPECT_TRUE(record_passes(s).canvas.empty());
}

TEST_F(FrameFixture, APlayPressStartsTheGameInTheSameFrameWithOneSimulationThread) {
    // Cleared so that the environment of the test run cannot change the start height that is
    // checked below.
    env::Override no_alt("VESK_ALT", std::nullopt);
    AppState& s = build();
    // Only threads missing from this list are counted, so a thread left over from elsewhere in the
    // process does not disturb the result.
    const threads::List threads_before = threads::listed();
    s.bus.push(cmd::UiPress{UiButton::MenuPlay}, CommandOrigin::pc());
    s.frame();
    EXPECT_TRUE(s.playing);
    ASSERT_TRUE(s.terrain);
    ASSERT_TRUE(s.sim_thread.has_value());
    // The world has moved into the thread, so the state no longer holds a copy of its own.
    EXPECT_FALSE(s.sim.has_value());
    EXPECT_EQ(sim_threads_since_soon(threads_before, 1), 1u);
    // The press pushed the camera's move to the first unit; only a second execution in this
    // frame applies it.
    EXPECT_TRUE(s.bus.records.empty());
    EXPECT_DOUBLE_EQ(s.camera.target_distance, 40.0);
    EXPECT_EQ(s.frame_laps.size(), 13u);  // it went on as a playing frame
    EXPECT_EQ(s.menu_time, 0.0f);
    // The strategic HUD is this frame's canvas: the menu corner control is on screen.
    EXPECT_TRUE(std::ranges::any_of(s.ui.buttons, [](const UiRect& r) { return r.id == UiButton(UiButton::MenuOpen); }));
    EXPECT_GT(s.ui.drawn, 0u);
    // A further frame must find the thread already there instead of starting a second one.
    s.frame();
    EXPECT_EQ(sim_threads_since_soon(threads_before, 1), 1u);
    s.sim_thread->stop();
}

// HOSTED and START arriving together: the menu frame's lobby starts the match world, and the
// same frame goes on as a playing frame whose thread is held at the first bucket's limit.
TEST_F(FrameFixture, AMatchStartedByTheLobbyPlaysInTheSameFrame) {
    env::Override no_alt("VESK_ALT", std::nullopt);
    env::Override no_seed("VESK_SEED", std::nullopt);
    net_match::testing::FixtureServer server;
    AppState& s = build();
    ASSERT_TRUE(connect_lobby(s, server));
    EXPECT_FALSE(s.playing);
    const threads::List threads_before = threads::listed();
    ASSERT_TRUE(server.send_raw(0, "HOSTED 3\nSTART 99 1\n"));
    // Both lines must be in the inbox before the frame runs, otherwise the start might only be
    // handled by a later frame and the claim of one frame would go untested.
    ASSERT_TRUE(server.wait_for([&] { return s.net->connection->inbox()->size() >= 2; }));
    s.frame();
    EXPECT_TRUE(s.playing);
    EXPECT_TRUE(s.match_flag);
    // START 99 1 carries the seed first and the side second; the seed is checked below.
    EXPECT_EQ(s.own_side, 1);
    ASSERT_TRUE(s.net->match);
    EXPECT_EQ(s.world_seed, 99u);
    EXPECT_FALSE(s.enemy_base.has_value());
    ASSERT_TRUE(s.sim_thread.has_value());
    EXPECT_EQ(sim_threads_since_soon(threads_before, 1), 1u);
    EXPECT_EQ(s.frame_laps.size(), 13u);  // it went on as a playing frame
    EXPECT_EQ(s.lobby->status, "ЖДЁМ ЗАГРУЗКУ СОПЕРНИКА…");
    // The client announces that its world is ready. The server receives this on its own time, so
    // the test waits for the line instead of looking once.
    ASSERT_TRUE(server.wait_for([&] {
        const auto lines = server.lines(0);
        return std::find(lines.begin(), lines.end(), "READY") != lines.end();
    }));
    // No GO yet: the world waits for the match clock, then may not pass tick 3·0 + 8.
    for (int i = 0; i < 5; ++i) s.frame();
    EXPECT_EQ(s.sim_thread->snapshot().tick, 0u);
    ASSERT_TRUE(server.send_raw(0, "GO\n"));
    // Frames have to keep running while waiting, since GO is handled by a frame and not by the
    // connection alone.
    ASSERT_TRUE(server.wait_for([&] {
        s.frame();
        return s.sim_thread->snapshot().tick >= 8;
    }));
    // With no further bucket from the server the limit stays at 8, so extra frames must not move
    // the tick past it.
    for (int i = 0; i < 5; ++i) s.frame();
    EXPECT_EQ(s.sim_thread->snapshot().tick, 8u);
    s.return_to_main_menu();
    EXPECT_FALSE(s.net->match);
    EXPECT_FALSE(s.net->connection);
}

// Compares the kind alone, so a button is found whatever else its id carries.
bool has_button(const AppState& s, UiButtonKind kind) {
    return std::ranges::any_of(s.ui.buttons, [&](const UiRect& r) { return r.id.kind == kind; });
}

// A match played as side 1 whose link is lost: the lost-link dialog covers the game. Leaving
// for the menu ends all of it: the next game is a local one of side 0 without the dialog.
TEST_F(FrameFixture, ALostMatchAsSideOneLeavesNothingInTheNextLocalGame) {
    env::Override no_alt("VESK_ALT", std::nullopt);
    env::Override no_seed("VESK_SEED", std::nullopt);
    net_match::testing::FixtureServer server;
    AppState& s = build();
    ASSERT_TRUE(connect_lobby(s, server));
    // GO comes along with the start, so the match clock runs and the link is lost in the middle of
    // a real match instead of during the wait for the opponent.
    ASSERT_TRUE(server.send_raw(0, "HOSTED 3\nSTART 99 1\nGO\n"));
    ASSERT_TRUE(server.wait_for([&] {
        s.frame();
        return s.net->match && s.net->match->clock_started;
    }));
    EXPECT_EQ(s.own_side, 1);
    server.drop(0);
    ASSERT_TRUE(server.wait_for([&] {
        s.frame();
        return s.net->reconnecting;
    }));
    // The loop above ends as soon as the flag is set. One more full frame makes sure that the
    // canvas was drawn with it.
    s.frame();
    EXPECT_TRUE(has_button(s, UiButtonKind::ReconnectWait));

    // Leaving and starting again are applied back to back with no frame between them, so nothing
    // left over from the match could be tidied up by a menu frame.
    s.apply_ui_action(UiButton::GameQuitYes, CommandOrigin::pc());
    s.apply_ui_action(UiButton::MenuPlay, CommandOrigin::pc());
    ASSERT_TRUE(s.playing);
    EXPECT_FALSE(s.net->match);
    // Several frames, because a leftover flag would show itself only when a frame draws the dialog
    // or acts on the lost link.
    for (int i = 0; i < 3; ++i) s.frame();
    EXPECT_FALSE(has_button(s, UiButtonKind::ReconnectWait));
    EXPECT_FALSE(has_button(s, UiButtonKind::GameQuitYes));
    EXPECT_EQ(s.own_side, 0);
    EXPECT_FALSE(s.match_flag);
    s.return_to_main_menu();
}

TEST_F(FrameFixture, SceneResolutionFromTheSetting) {
    AppState& s = build(200, 100);
    // 60 percent of 200 by 100 is a scene of 120 by 60, at a scale of 0.6.
    s.settings.render_scale = 60;
    testing::internal::CaptureStderr();
    s.set_scene_resolution();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("РАЗРЕШЕНИЕ СЦЕНЫ: 60 %"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(s.gpu.render_scale, 0.6f);
    EXPECT_EQ(s.gpu.scene_size, (std::array<uint32_t, 2>{120, 60}));
    // The first state is gone before the second is built, so the second reads the override at its
    // own start-up.
    state.reset();

    env::Override half("VESK_RSCALE", "0.5");
    AppState& t = build(200, 100);
    EXPECT_FLOAT_EQ(t.gpu.render_scale, 1.0f);  // automatic overrides the start-up scale
    // Zero is the automatic setting, for which no resolution line is printed.
    t.settings.render_scale = 0;
    testing::internal::CaptureStderr();
    t.set_scene_resolution();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("РАЗРЕШЕНИЕ СЦЕНЫ"), std::string::npos);
}

TEST_F(FrameFixture, PlayingFrameWithoutTerrainStartsOneThreadAndDrawsNothing) {
    AppState& s = build();
    // The world is put in by hand and start_world is skipped, which gives a playing state with a
    // simulation but no terrain.
    s.sim = Simulation::create(0, 7, glm::vec3(0.0f, 0.0f, 1.0f));
    s.playing = true;
    s.frame();
    ASSERT_TRUE(s.sim_thread.has_value());
    EXPECT_FALSE(s.sim.has_value());
    // No laps and no counted frame show that the frame ended early, after handing the world to the
    // thread but before any drawing.
    EXPECT_TRUE(s.frame_laps.empty());
    EXPECT_EQ(s.stat_frames, 0u);
    s.frame();
    EXPECT_TRUE(s.sim_thread.has_value());
    EXPECT_EQ(s.stat_frames, 0u);
    s.sim_thread->stop();
}

TEST_F(FrameFixture, PlayingFramesRecordThirteenLapsAndMakeNoObjectPerFrame) {
    AppState& s = build();
    s.start_world(false);
    s.playing = true;
    ASSERT_TRUE(s.terrain);
    s.frame();
    ASSERT_TRUE(s.sim_thread.has_value());
    // The lists are compared in order, so moving a step of the playing frame, or adding one, means
    // changing this list too.
    const std::vector<std::string> laps_expected = {"gate_pads", "units",  "buildings", "scatter", "lasers",
                                                    "bubbles",   "bars",   "hoppers",   "lights",  "tracks",
                                                    "markers",   "structures", "deposits"};
    std::vector<std::string> laps;
    for (const app::FrameLap& l : s.frame_laps) laps.emplace_back(l.name);
    EXPECT_EQ(laps, laps_expected);
    EXPECT_EQ(s.regen_distance, s.camera.distance);
    EXPECT_GT(s.ui.drawn, 0u);  // the HUD is drawn each frame
    // Counted after the first playing frame, because objects made once on first use are allowed.
    const size_t before = s.gpu.device.live_objects();
    // The live count alone would miss an object that is made and released within each frame; the
    // running total of objects made catches it.
    const uint64_t made = s.gpu.device.objects_made();
    for (int i = 0; i < 1000; ++i) s.frame();
    EXPECT_EQ(s.gpu.device.live_objects(), before);
    EXPECT_EQ(s.gpu.device.objects_made(), made);
    // The world already sits in the thread, so a second world would show up as a value in sim.
    s.start_world(false);  // a second start changes nothing while a world is loaded
    EXPECT_FALSE(s.sim.has_value());
    s.sim_thread->stop();
}

TEST_F(FrameFixture, FpslogOnceASecondAlsoWhenEmptyAndNeverWithoutAWorld) {
    env::Override fpslog("VESK_FPSLOG", "");
    AppState& s = build();
    using namespace std::chrono_literals;
    // Moving the start of the interval back makes a line due at once, without sleeping in the
    // test.
    s.fpslog_since -= 2s;
    testing::internal::CaptureStderr();
    s.frame();  // menu: no world, no line, no abort
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("FPSLOG"), std::string::npos);
    s.start_world(false);
    s.playing = true;
    s.frame();
    s.fpslog_since -= 2s;
    testing::internal::CaptureStderr();
    // Two frames follow: the first prints the line that is due, and the second must stay silent if
    // it still falls within the same second. This time stamp tells whether it did.
    const auto first_started = std::chrono::steady_clock::now();
    s.frame();
    s.frame();
    const bool within_the_second = std::chrono::steady_clock::now() - first_started < 1s;
    const std::string log = testing::internal::GetCapturedStderr();
    const size_t at = log.find("FPSLOG 50м ");
    EXPECT_NE(at, std::string::npos) << log;
    // On a loaded machine a frame can take over a second; then the next line is due.
    if (within_the_second) {
        EXPECT_EQ(log.find("FPSLOG", at + 1), std::string::npos) << log;
    }
    EXPECT_NE(log.find(" | tps "), std::string::npos) << log;
    s.sim_thread->stop();
}

TEST_F(FrameFixture, FrameprofListsTheLapsOnceASecond) {
    AppState& s = build();
    s.frame_prof = true;
    s.start_world(false);
    s.playing = true;
    s.frame();
    using namespace std::chrono_literals;
    // The interval is moved back after a first frame has started the thread, so the next frame
    // prints laps of a running world.
    s.stat_since -= 2s;
    testing::internal::CaptureStderr();
    s.frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("FRAMEPROF fps "), std::string::npos) << log;
    EXPECT_NE(log.find("FPS: "), std::string::npos) << log;
    // Printing starts a new interval, so the lap sums and the frame count must both be back at
    // zero.
    EXPECT_TRUE(s.lap_totals.empty());
    EXPECT_EQ(s.stat_frames, 0u);
    s.sim_thread->stop();
}

TEST(CaptureRows, PitchIsAlignedTo256) {
    // A pixel takes 4 bytes: 100 pixels are 400 bytes and round up to 512, 64 are exactly 256 and
    // stay, 65 are 260 and need 512, and a single pixel still takes a full 256.
    EXPECT_EQ(app::capture_row_pitch(100), 512u);
    EXPECT_EQ(app::capture_row_pitch(64), 256u);
    EXPECT_EQ(app::capture_row_pitch(65), 512u);
    EXPECT_EQ(app::capture_row_pitch(1), 256u);
}

TEST_F(FrameFixture, CaptureWritesThePatternRedFirstTopRowOnTop) {
    AppState& s = build();
    const auto dir = data_dir / "shots";
    std::filesystem::create_directories(dir);
    for (gpu::TextureFormat format : {gpu::TextureFormat::Rgba8Unorm, gpu::TextureFormat::Bgra8UnormSrgb}) {
        // A width of 100 is chosen because its rows of 400 bytes are padded to 512 on capture;
        // padding left in the image would shift the later rows.
        const uint32_t w = 100, h = 3;
        gpu::TextureDesc desc;
        desc.label = "pattern";
        desc.size = {w, h, 1};
        desc.format = format;
        desc.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst | gpu::TextureUsage::RenderAttachment;
        auto tex = s.gpu.device.create_texture(desc);
        ASSERT_TRUE(tex.has_value());
        // Rows: red, green, blue, in the texture's own byte order.
        const bool bgra = format == gpu::TextureFormat::Bgra8UnormSrgb;
        std::vector<uint8_t> bytes(size_t{w} * h * 4);
        // Each row has a different strong channel, so swapped red and blue or an upside-down
        // picture cannot pass.
        const std::array<test::Rgba8, 3> rows = {test::Rgba8{250, 10, 20, 255}, test::Rgba8{5, 240, 30, 255},
                                                 test::Rgba8{12, 34, 220, 255}};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = &bytes[(size_t{y} * w + x) * 4];
                const auto& c = rows[y];
                // For the blue-first format red and blue trade places in memory, so both formats
                // describe the same picture and the file is compared with the same rows.
                p[0] = uint8_t(bgra ? c[2] : c[0]), p[1] = uint8_t(c[1]), p[2] = uint8_t(bgra ? c[0] : c[2]), p[3] = uint8_t(c[3]);
            }
        ASSERT_TRUE(s.gpu.queue.write_texture(gpu::ImageCopyTexture{*tex, 0, {}}, std::as_bytes(std::span(bytes)),
                                              gpu::ImageDataLayout{0, w * 4, h}, gpu::Extent3d{w, h, 1})
                        .has_value());
        const std::string path = (dir / "p.png").string();
        ASSERT_TRUE(s.capture_screenshot(*tex, w, h, format, path).has_value());
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        auto img = texture::decode_rgba8(file);
        ASSERT_TRUE(img.has_value());
        ASSERT_EQ(img->width, w);
        ASSERT_EQ(img->height, h);
        // The first, a middle and the last column are enough to show a row that starts at the
        // wrong offset or ends too soon.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x : {0u, 57u, 99u})
                EXPECT_TRUE(test::within_one_step(test::pixel_at(img->pixels, w, x, y), rows[y]))
                    << "format " << static_cast<int>(format) << " x " << x << " y " << y;
        // An unknown file extension must come back as an error.
        EXPECT_FALSE(s.capture_screenshot(*tex, w, h, format, (dir / "p.xyz").string()).has_value());
        s.gpu.device.release(*tex);
    }
}

// Checks the capture helper itself. The clear colour is given in linear values and the target
// encodes it as sRGB on writing, so the bytes read back are compared with a separately computed
// reference, allowing one step for rounding.
TEST(OffscreenFixture, ClearColourMatchesItsSrgbReference) {
    gpu::Gpu& g = test::offscreen_gpu();
    gpu::TextureDesc desc;
    desc.label = "srgb-target";
    desc.size = {8, 8, 1};
    desc.format = gpu::TextureFormat::Rgba8UnormSrgb;
    desc.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::RenderAttachment;
    auto tex = g.device.create_texture(desc);
    ASSERT_TRUE(tex.has_value());
    auto view = g.device.create_view(*tex);
    auto enc = g.device.create_command_encoder("clear");
    {
        gpu::RenderPassDesc pass;
        pass.label = "clear-pass";
        pass.color_attachments.push_back({*view, {}, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0.2, 0.5, 0.8, 1.0}});
        // The pass draws nothing; the clear on load fills the target by itself, so any pixel would
        // do for the check.
        enc.begin_render_pass(pass).end();
    }
    auto cmds = enc.finish();
    ASSERT_TRUE(g.queue.submit(*cmds).has_value());
    auto rgba = test::capture_rgba(g.device, g.queue, *tex);
    EXPECT_TRUE(test::within_one_step(test::pixel_at(rgba, 8, 3, 3), test::srgb_reference(0.2, 0.5, 0.8, 1.0)));
    g.device.release(*view);
    g.device.release(*tex);
}

// Unlike pass_labels this keeps the shadow passes, whose place in the order is what the next test
// checks.
std::vector<std::string> all_pass_labels(const gpu::CommandBuffer& buffer) {
    std::vector<std::string> out;
    const gpu::RecordingStorage& rec = *buffer->storage;
    for (const gpu::Command& c : rec.commands)
        if (auto* begin = std::get_if<gpu::CmdBeginPass>(&c)) out.push_back(rec.passes[begin->pass].label);
    return out;
}

TEST_F(FrameFixture, WorldRenderersAreBuiltAndTheShadowPassComesFirst) {
    AppState& s = build();
    EXPECT_TRUE(s.shadows && s.lamps && s.globe && s.sky && s.overlay);
    EXPECT_TRUE(s.base_colour.has_value());  // the globe's colour map was found and loaded
    auto image = s.gpu.surface.current_texture();
    ASSERT_TRUE(image.has_value());
    auto view = s.surface_view_for(image->texture);
    ASSERT_TRUE(view.has_value());
    auto encoder = s.gpu.device.create_command_encoder("enc");
    s.record_frame_passes(encoder, *view);
    auto buffer = encoder.finish();
    ASSERT_TRUE(buffer.has_value());
    const std::vector<std::string> labels = all_pass_labels(*buffer);
    ASSERT_FALSE(labels.empty());
    // The shadow map has to be filled before the main pass can read it, hence the check of the
    // first and the last label.
    EXPECT_EQ(labels.front(), "shadow-pass-far");  // the near layer is off until a shadow step turns it on
    EXPECT_EQ(labels.back(), "main-pass");
    EXPECT_TRUE(s.gpu.queue.submit(*buffer).has_value());
}

TEST_F(FrameFixture, ShadowStepCastsObjectsNearTheFocusIntoTheNearLayer) {
    // Both variables are cleared so that the shadow level comes from the settings of each case
    // alone.
    env::Override no_noshadow{"VESK_NOSHADOW", std::nullopt};
    env::Override no_shadows{"VESK_SHADOWS", std::nullopt};
    AppState& s = build();
    s.start_world(false);
    ASSERT_TRUE(s.terrain && s.shadows);
    const DVec3 focus = s.camera.focus;
    s.sun = glm::vec3(focus);  // overhead: the near layer is in use
    const DVec3 east = tangent_basis(focus).east;
    s.frame_buildings = {Building::create(BuildingKind::Reactor, focus, east, BuildingState::operational())};
    WorldSnapshot snap;
    // One unit at the focus. These arrays run in parallel, one entry per unit, so each gets
    // exactly one value, and the state is filled in per case.
    snap.normal = {focus};
    snap.heading = {east};
    snap.ground_height = {0.0};
    struct Case {
        double distance;
        uint8_t shadow_level;
        uint8_t unit_state;
        size_t boxes, units;
        size_t buildings_shadowed, units_shadowed;  // in the map or as a blob spot
    };
    // Level 1 keeps the near layer off: both get blob spots, which are shadows too.
    for (const Case& c : {Case{100.0, 2, 0, 1, 1, 1, 1}, Case{100.0, 2, 3, 1, 0, 1, 0}, Case{2400.0, 2, 0, 0, 0, 0, 0},
                          Case{100.0, 0, 0, 0, 0, 0, 0}, Case{100.0, 1, 0, 0, 0, 1, 1}}) {
        // Current and target distance are set together, so the camera is not left partway through
        // a zoom.
        s.camera.distance = s.camera.target_distance = c.distance;
        s.settings.shadows = c.shadow_level;
        snap.state = {c.unit_state};
        s.update_shadows_and_lamps(snap, snap.normal);
        // Cases expecting zero follow cases expecting one on the same state, so casters and counts
        // must be built afresh on each call.
        EXPECT_EQ(s.shadows->casters.boxes.size(), c.boxes) << c.distance << " " << int(c.shadow_level);
        EXPECT_EQ(s.shadows->casters.units.size(), c.units) << c.distance << " " << int(c.unit_state);
        EXPECT_EQ(s.shadow_stats.buildings_shadowed, c.buildings_shadowed) << int(c.shadow_level);
        EXPECT_EQ(s.shadow_stats.units_shadowed, c.units_shadowed) << int(c.shadow_level);
    }
}

}  // namespace

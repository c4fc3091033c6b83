// The scene blit scales the scene image onto the window image: every pixel written, the
// scene's top row at the top, and after a resize the new scene image is the one sampled.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>

#include "core/log.h"
#include "gpu/blit.h"
#include "gpu/support.h"

namespace vesk::gpu::test {
namespace {

// Fills the scene: clear to blue, then a red quad over the top-left quadrant (NDC y up).
constexpr const char* PATTERN_SHADER = R"(// Known pattern for the blit test.
#ifdef VESK_VERTEX
void vs_main() {
    const vec2 p[6] = vec2[6](vec2(-1.0, 0.0), vec2(0.0, 0.0), vec2(0.0, 1.0),
                              vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(-1.0, 1.0));
    gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";

// Gives each test a hidden window, a Gpu whose scene is half the window's size, the blit under
// test and a pipeline that draws the red quad. A call to frame() renders the scene, blits it and
// reads the window image back. The two optionals stay empty if creation fails, and TearDown relies
// on that.
struct BlitFixture : ::testing::Test {
    std::optional<Gpu> gpu;
    std::optional<Blit> blit;
    RenderPipeline pattern;
    PipelineLayout pattern_layout;
    ShaderModule pattern_shader;

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // SDL applies GL attributes when it creates a window, so they must be set before the call
        // below.
        set_window_gl_attributes();
        SDL_Window* w = SDL_CreateWindow("blit-test", 0, 0, 1920, 1080, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(w, nullptr) << SDL_GetError();
        // Scale 0.5 makes the scene 960 × 540 under a 1920 × 1080 window, so one scene texel
        // covers 2 × 2 window pixels.
        auto made = Gpu::create(share_window(w), 1920, 1080, false, 0.5f);
        ASSERT_TRUE(made) << made.error().to_string();
        gpu.emplace(std::move(*made));
        auto b = Blit::create(*gpu);
        ASSERT_TRUE(b) << b.error().to_string();
        blit = *b;
        pattern_shader = gpu->device.create_shader_module({.label = "pattern-shader", .code = PATTERN_SHADER}).value();
        pattern_layout = gpu->device.create_pipeline_layout({.label = "pattern-pl"}).value();
        // Both stages come from one module, whose source separates them with the VESK_VERTEX and
        // VESK_FRAGMENT blocks. The target format has to match the scene image, since the pattern
        // is drawn into that one and not into the window.
        pattern = gpu->device.create_render_pipeline(
                             {.label = "pattern-pipeline",
                              .layout = pattern_layout,
                              .vertex = {.module = pattern_shader},
                              .fragment = FragmentState{.module = pattern_shader,
                                                        .targets = {{.format = gpu->config.format}}}})
                      .value();
    }

    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the Gpu or the blit may
        // be missing here.
        if (!gpu) return;
        if (blit) blit->release(gpu->device);
        gpu->device.release(pattern);
        gpu->device.release(pattern_layout);
        gpu->device.release(pattern_shader);
    }

    // Draws the scene (pattern or plain clear) and blits it onto the frame image; returns that image.
    Image frame(Color scene_clear, bool with_quad) {
        auto frame = gpu->surface.current_texture().value();
        auto frame_view = gpu->device.create_view(frame.texture).value();
        auto enc = gpu->device.create_command_encoder("frame");
        {
            // Each pass lives in its own block, so the scene pass is destroyed before the blit
            // pass begins and samples what it drew.
            auto pass = enc.begin_render_pass(
                {.label = "world-pass",
                 .color_attachments = {{.view = gpu->scene_color.view, .clear_value = scene_clear}}});
            if (with_quad) {
                pass.set_pipeline(pattern);
                pass.draw(6);
            }
        }
        {
            // The clear is magenta with alpha 0, while scene colours have alpha 1. A pixel the
            // blit misses therefore shows up by its alpha alone.
            auto pass = enc.begin_render_pass(
                {.label = "blit-pass", .color_attachments = {{.view = frame_view, .clear_value = {1, 0, 1, 0}}}});
            blit->draw(pass);
        }
        auto cmd = enc.finish();
        EXPECT_TRUE(cmd);
        auto done = gpu->queue.submit(*cmd);
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        gpu->device.release(frame_view);
        // The image is read back before any present. A failed read gives a default Image, so
        // callers check the size before they look at pixels.
        return read_texture(gpu->device, gpu->queue, frame.texture).value_or(Image{});
    }
};

TEST_F(BlitFixture, HalfScaleSceneFillsTheWindowTopRowAtTheTop) {
    ASSERT_EQ(gpu->scene_size, (std::array<uint32_t, 2>{960, 540}));
    Image img = frame({0, 0, 1, 1}, true);
    ASSERT_EQ(img.width, 1920u);
    ASSERT_EQ(img.height, 1080u);
    const bool bgra = gpu->config.format == TextureFormat::Bgra8UnormSrgb;
    int unwritten = 0, wrong = 0;
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) {
            Rgba p = pixel(img, x, y, bgra);
            // This comes before the skip below, so pixels along the quadrant edges must still have
            // been written even though their colour is not judged. At twofold scaling, pixel 959
            // samples scene position 479.75, between texel centres 479.5 and 480.5, and mixes
            // both; the skipped columns 957 to 963 leave a margin around that.
            if (p[3] != 255) ++unwritten;  // the window was cleared with alpha 0
            // Bilinear filtering mixes scene texels across the quadrant edges; judge the rest.
            if ((x > 956 && x < 964) || (y > 536 && y < 544)) continue;
            Rgba want = (x < 960 && y < 540) ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
            // The count goes up only on a mismatch and covers them all, but just the first four
            // are printed.
            if (!near(p, want) && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(unwritten, 0);
    EXPECT_EQ(wrong, 0);
    // Opposite corners pin the orientation: an image flipped top to bottom would have blue at (0,
    // 0).
    EXPECT_TRUE(near(pixel(img, 0, 0, bgra), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(img, 1919, 1079, bgra), {0, 0, 255, 255}));

    // Capturing starts after the frame is drawn, so only lines logged by the present count.
    log::Capture logs;
    gpu->surface.present();
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(BlitFixture, AfterAResizeTheNewSceneImageIsSampled) {
    // Drawing one frame first means the blit has already sampled the old scene image when the
    // resize replaces it.
    Image before = frame({0, 0, 1, 1}, true);
    ASSERT_TRUE(gpu->resize(800, 600));
    // The bind group still refers to the scene image from before the resize, so it has to be
    // rebuilt after resize() and before the next draw.
    ASSERT_TRUE(blit->rebuild_bind_group(*gpu));
    // A green clear without the quad differs from both colours of the first frame, so red or blue
    // at a probed point would reveal the old image.
    Image after = frame({0, 1, 0, 1}, false);
    ASSERT_EQ(after.width, 800u);
    ASSERT_EQ(after.height, 600u);
    const bool bgra = gpu->config.format == TextureFormat::Bgra8UnormSrgb;
    // The points are two opposite corners and two places inside. The first one names std::pair so
    // that the type of the list can be deduced.
    for (auto [x, y] : {std::pair{0u, 0u}, {799u, 599u}, {100u, 500u}, {400u, 300u}})
        EXPECT_TRUE(near(pixel(after, x, y, bgra), {0, 255, 0, 255})) << x << "," << y;
}

}  // namespace
}  // namespace vesk::gpu::test

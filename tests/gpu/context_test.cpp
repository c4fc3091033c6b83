// The GPU context: surface format choice, scene target sizes, render scale, resize, vsync and
// surface re-creation, on a window of SDL's offscreen driver.

#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/log.h"
#include "gpu/context.h"

namespace vesk::gpu {
namespace {

using F = TextureFormat;

// The list order decides, not a preferred format: in the first case Bgra8UnormSrgb wins because it
// stands before Rgba8UnormSrgb. Compressed sRGB formats count as well, and a list without any sRGB
// format, or an empty one, gives no value.
TEST(SurfaceFormat, FirstSrgbFormatScansInOrder) {
    struct Case {
        std::vector<TextureFormat> formats;
        std::optional<TextureFormat> want;
    };
    const Case cases[] = {
        {{F::Rgba8Unorm, F::Bgra8UnormSrgb, F::Rgba8UnormSrgb}, F::Bgra8UnormSrgb},
        {{F::Bgra8Unorm, F::Rgba16Float}, std::nullopt},
        {{}, std::nullopt},
        {{F::Bc7RgbaUnorm, F::Bc7RgbaUnormSrgb}, F::Bc7RgbaUnormSrgb},
        {{F::Etc2Rgb8A1UnormSrgb}, F::Etc2Rgb8A1UnormSrgb},
        {{F::Astc10x8Unorm, F::Astc10x8UnormSrgb}, F::Astc10x8UnormSrgb},
        {{F::Depth32Float, F::Bc4RUnorm, F::Rgba8UnormSrgb}, F::Rgba8UnormSrgb},
    };
    for (const auto& c : cases) EXPECT_EQ(first_srgb_format(c.formats), c.want);
}

TEST(SurfaceFormat, ConfigurationFallsBackToTheFirstListedFormat) {
    // Neither format is sRGB, so the first entry must be taken. Likewise the first alpha mode
    // wins, although Opaque is also on offer.
    SurfaceCapabilities caps{.formats = {F::Bgra8Unorm, F::Rgba16Float},
                             .present_modes = {PresentMode::Fifo},
                             .alpha_modes = {CompositeAlphaMode::PreMultiplied, CompositeAlphaMode::Opaque}};
    auto c = surface_configuration(caps, 0, 600, true).value();
    EXPECT_EQ(c.format, F::Bgra8Unorm);
    EXPECT_EQ(c.alpha_mode, CompositeAlphaMode::PreMultiplied);
    // A width of 0 is raised to 1, while the valid height passes unchanged.
    EXPECT_EQ(c.width, 1u);
    EXPECT_EQ(c.height, 600u);
    EXPECT_EQ(c.present_mode, PresentMode::Fifo);
    EXPECT_EQ(c.desired_maximum_frame_latency, 2u);
    EXPECT_EQ(c.usage, TextureUsage::RenderAttachment);
    // Without vsync the mode is AutoNoVsync even though the capabilities list only Fifo.
    EXPECT_EQ(surface_configuration(caps, 10, 10, false)->present_mode, PresentMode::AutoNoVsync);

    // With no format or no alpha mode there is no first entry to fall back on, so the result is an
    // error and not a default configuration.
    EXPECT_FALSE(surface_configuration({.alpha_modes = {CompositeAlphaMode::Opaque}}, 10, 10, false));
    EXPECT_FALSE(surface_configuration({.formats = {F::Bgra8Unorm}}, 10, 10, false));
}

// 1919 * 0.5 = 959.5 rounds to 960, and 1 * 0.3 rounds to 0 and is raised to 1. Not-a-number and
// negative scales also end at 1. 4000000000 * 2 does not fit in 32 bits and stops at the largest
// value, while the height in the same case scales normally to 20.
TEST(SceneSize, RoundsHalvesAwayAndNeverReachesZero) {
    struct Case {
        uint32_t w, h;
        float scale;
        std::array<uint32_t, 2> want;
    };
    const Case cases[] = {
        {1919, 1079, 0.5f, {960, 540}},
        {2, 1, 0.3f, {1, 1}},
        {1920, 1080, 1.0f, {1920, 1080}},
        {100, 100, std::numeric_limits<float>::quiet_NaN(), {1, 1}},
        {100, 100, -2.0f, {1, 1}},
        {4000000000u, 10, 2.0f, {4294967295u, 20}},
    };
    for (const auto& c : cases) EXPECT_EQ(scene_size_for(c.w, c.h, c.scale), c.want) << c.w << "x" << c.h;
}

WindowHandle offscreen_window(int w, int h) {
    // The checks here are EXPECTs because ASSERT returns without a value, which a function
    // returning a handle cannot do.
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    set_window_gl_attributes();
    SDL_Window* win = SDL_CreateWindow("vesk-test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    EXPECT_NE(win, nullptr) << SDL_GetError();
    return share_window(win);
}

// The texture must still be alive: a released one has no description to take the size from.
std::array<uint32_t, 2> size_of(const Gpu& gpu, Texture t) {
    auto d = gpu.device.texture_desc(t).value();
    return {d.size.width, d.size.height};
}

// Leaves the creation to each test, because the tests differ in window size, vsync and scale.
// make() reports failure through its result, and gpu then stays empty, so a test has to ASSERT on
// it before using gpu.
struct ContextFixture : ::testing::Test {
    std::optional<Gpu> gpu;
    bool make(int w, int h, bool vsync, float scale) {
        auto made = Gpu::create(offscreen_window(w, h), uint32_t(w), uint32_t(h), vsync, scale);
        EXPECT_TRUE(made) << made.error().to_string();
        if (made) gpu.emplace(std::move(*made));
        return bool(made);
    }
};

TEST(GpuConstruction, WindowWithoutOpenGlIsAnError) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The window lacks SDL_WINDOW_OPENGL on purpose. Creation must return an error that names the
    // missing flag.
    SDL_Window* plain = SDL_CreateWindow("no-gl", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr) << SDL_GetError();
    auto made = Gpu::create(share_window(plain), 64, 64, false, 1.0f);
    ASSERT_FALSE(made);
    EXPECT_THAT(made.error().to_string(), ::testing::HasSubstr("SDL_WINDOW_OPENGL"));
}

TEST_F(ContextFixture, ConstructionMakesWindowAndSceneTargets) {
    // Capturing starts before make(), because the adapter line is logged during construction.
    log::Capture logs;
    ASSERT_TRUE(make(1919, 1079, false, 0.5f));
    EXPECT_TRUE(logs.contains("INFO vesk::gpu: Adapter: AdapterInfo { name: \""));
    EXPECT_EQ(gpu->config.format, F::Bgra8UnormSrgb);  // the first sRGB format the GL surface lists
    EXPECT_EQ(gpu->surface_size, (std::array<uint32_t, 2>{1919, 1079}));
    EXPECT_EQ(gpu->scene_size, (std::array<uint32_t, 2>{960, 540}));
    // Scene colour and scene depth share the scaled size, as attachments of one pass must, while
    // depth_target follows the full window.
    EXPECT_EQ(size_of(*gpu, gpu->scene_color.texture), (std::array<uint32_t, 2>{960, 540}));
    EXPECT_EQ(size_of(*gpu, gpu->scene_depth.texture), (std::array<uint32_t, 2>{960, 540}));
    EXPECT_EQ(size_of(*gpu, gpu->depth_target.texture), (std::array<uint32_t, 2>{1919, 1079}));
    auto depth = gpu->device.texture_desc(gpu->depth_target.texture).value();
    EXPECT_EQ(depth.format, F::Depth32Float);
    EXPECT_EQ(depth.label, "depth");
    auto msaa = gpu->device.texture_desc(gpu->msaa_target.texture).value();
    EXPECT_EQ(msaa.format, gpu->config.format);
    EXPECT_EQ(msaa.label, "msaa-color");
    // Despite its label this target has one sample per pixel.
    EXPECT_EQ(msaa.sample_count, 1u);
    auto scene = gpu->device.texture_desc(gpu->scene_color.texture).value();
    EXPECT_EQ(scene.label, "scene-color");
    // The scene colour is drawn to and then sampled by the blit, so it needs both usages.
    EXPECT_EQ(scene.usage, TextureUsage::RenderAttachment | TextureUsage::TextureBinding);
    EXPECT_EQ(gpu->device.texture_desc(gpu->scene_depth.texture)->format, F::Depth32Float);

    // Called directly, with a tiny size at which both sides would round to 1 or less: 2 * 0.3 =
    // 0.6 and 1 * 0.3 = 0.3. The targets it returns do not belong to gpu, so the test releases
    // them itself, each view before its texture.
    auto targets = Gpu::create_scene_targets(gpu->device, {.format = gpu->config.format, .width = 2, .height = 1}, 0.3f);
    ASSERT_TRUE(targets);
    EXPECT_EQ(targets->width, 1u);
    EXPECT_EQ(targets->height, 1u);
    for (auto t : {targets->color, targets->depth}) {
        gpu->device.release(t.view);
        gpu->device.release(t.texture);
    }
}

TEST_F(ContextFixture, RenderScaleIsClampedAndLoggedOnlyWhenItChanges) {
    ASSERT_TRUE(make(1919, 1079, false, 1.0f));
    log::Capture logs;
    // Keeps the old handle, since the call below replaces the one in gpu.
    Texture before = gpu->scene_color.texture;
    // 0.1 is raised to the floor of 0.3, and the sizes follow from the clamped value: 1919 * 0.3 =
    // 575.7 gives 576 and 1079 * 0.3 = 323.7 gives 324.
    EXPECT_TRUE(gpu->set_render_scale(0.1f));
    EXPECT_FLOAT_EQ(gpu->render_scale, 0.3f);
    EXPECT_EQ(gpu->scene_size, (std::array<uint32_t, 2>{576, 324}));
    EXPECT_NE(gpu->scene_color.texture, before);
    EXPECT_FALSE(gpu->device.texture_desc(before));  // the old target is released
    // The difference is 0.0009, so the call returns false, and the log list below has no line for
    // it.
    EXPECT_FALSE(gpu->set_render_scale(0.3009f));   // within 0.001: nothing
    EXPECT_TRUE(gpu->set_render_scale(5.0f));
    EXPECT_FLOAT_EQ(gpu->render_scale, 1.0f);
    EXPECT_TRUE(gpu->set_render_scale(std::numeric_limits<float>::quiet_NaN()));  // not a number: the floor
    EXPECT_FLOAT_EQ(gpu->render_scale, 0.3f);
    // Four calls leave three lines. The list is exact, so an extra line for the ignored change
    // would fail here.
    EXPECT_THAT(logs.lines(), ::testing::ElementsAre(
                                  "INFO vesk::gpu: Масштаб рендера сцены: x0.30 (576x324)",
                                  "INFO vesk::gpu: Масштаб рендера сцены: x1.00 (1919x1079)",
                                  "INFO vesk::gpu: Масштаб рендера сцены: x0.30 (576x324)"));
}

TEST_F(ContextFixture, ZeroSizedResizeChangesNothing) {
    ASSERT_TRUE(make(1024, 768, false, 0.5f));
    log::Capture logs;
    // Comparing handles and not only sizes shows that a refused resize does not even re-create
    // targets of the same size.
    const auto depth = gpu->depth_target.texture;
    const auto scene = gpu->scene_color.texture;
    EXPECT_FALSE(gpu->resize(0, 600));
    EXPECT_FALSE(gpu->resize(800, 0));
    EXPECT_EQ(gpu->surface_size, (std::array<uint32_t, 2>{1024, 768}));
    EXPECT_EQ(gpu->depth_target.texture, depth);
    EXPECT_EQ(gpu->scene_color.texture, scene);

    // A valid size after the refused ones must reach the configuration, both sets of targets and
    // the next window image. The scene keeps its scale of 0.5, which gives 400 × 300.
    EXPECT_TRUE(gpu->resize(800, 600));
    EXPECT_EQ(gpu->surface_size, (std::array<uint32_t, 2>{800, 600}));
    EXPECT_EQ(gpu->config.width, 800u);
    EXPECT_EQ(gpu->scene_size, (std::array<uint32_t, 2>{400, 300}));
    EXPECT_EQ(size_of(*gpu, gpu->depth_target.texture), (std::array<uint32_t, 2>{800, 600}));
    auto frame = gpu->surface.current_texture().value();
    EXPECT_EQ(size_of(*gpu, frame.texture), (std::array<uint32_t, 2>{800, 600}));
    // Nothing is logged on either path, refused or carried out.
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(ContextFixture, VsyncReconfiguresAndLogsOncePerChange) {
    ASSERT_TRUE(make(320, 200, false, 1.0f));
    log::Capture logs;
    gpu->set_vsync(true);
    // The second identical call must do nothing: three calls in this test leave two log lines.
    gpu->set_vsync(true);
    EXPECT_EQ(gpu->config.present_mode, PresentMode::Fifo);
    gpu->set_vsync(false);
    EXPECT_EQ(gpu->config.present_mode, PresentMode::AutoNoVsync);
    EXPECT_THAT(logs.lines(), ::testing::ElementsAre("INFO vesk::gpu: Vsync переключён на лету: ВКЛ (FIFO)",
                                                     "INFO vesk::gpu: Vsync переключён на лету: ВЫКЛ"));
}

TEST_F(ContextFixture, RecreatedSurfaceTakesTheWindowSize) {
    ASSERT_TRUE(make(640, 480, true, 0.5f));
    log::Capture logs;
    // This resizes the SDL window alone. gpu learns the new size only when recreate_surface() asks
    // the window for it.
    SDL_SetWindowSize(gpu->window.get(), 300, 200);
    EXPECT_TRUE(gpu->recreate_surface());
    EXPECT_EQ(gpu->surface_size, (std::array<uint32_t, 2>{300, 200}));
    // The render scale outlives the new surface: 300 × 200 at 0.5 gives 150 × 100.
    EXPECT_EQ(gpu->scene_size, (std::array<uint32_t, 2>{150, 100}));
    EXPECT_TRUE(logs.contains("INFO vesk::gpu: Surface пересоздана: 300×200"));
    // Getting an image at the new size shows that the new surface is configured and usable, not
    // just recorded in the fields.
    auto frame = gpu->surface.current_texture();
    ASSERT_TRUE(frame);
    EXPECT_EQ(size_of(*gpu, frame->texture), (std::array<uint32_t, 2>{300, 200}));
}

}  // namespace
}  // namespace vesk::gpu

// The loading screen drawn on a real window surface: the fill covers its half of the track in
// the fill colour, the frames leave no GPU object behind, and a surface without an image is
// skipped without a word.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <filesystem>
#include <optional>

#include <unistd.h>

#include "app/app_state.h"
#include "app/app_fixture.h"
#include "app/offscreen.h"
#include "core/env.h"
#include "core/log.h"
#include "menu/loading_screen.h"

namespace vesk {
namespace {

class LoadingFrame : public test::HiddenWindowState {
protected:
    LoadingFrame() : HiddenWindowState("loading_test") {}

    void draw(AppState& s, float progress) {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler no_leak_tracking;
#endif
        menu::draw_loading_screen(s.ui, s.gpu, progress);
    }
};

TEST_F(LoadingFrame, HalfTheTrackFilledOnTheSurface) {
    AppState& s = build(200, 120);
    draw(s, 0.5f);
    const uint32_t W = s.gpu.config.width;
    const uint32_t H = s.gpu.config.height;
    auto image = s.gpu.surface.current_texture();
    ASSERT_TRUE(image.has_value());
    const std::vector<uint8_t> rgba = test::capture_rgba(s.gpu.device, s.gpu.queue, image->texture);
    ASSERT_EQ(rgba.size(), size_t{W} * H * 4);
    const test::Rgba8 fill = test::srgb_reference(0.95, 0.5, 0.2, 1.0);
    const test::Rgba8 track = test::srgb_reference(0.1, 0.09, 0.12, 1.0);
    const test::Rgba8 ground = test::srgb_reference(0.04, 0.03, 0.06, 1.0);
    const float bh = std::max(0.025f * H, 8.0f);
    const uint32_t y = static_cast<uint32_t>(0.5f * H + bh / 2);
    // Pixel centres left of 0.5·W are filled, right of it show the track.
    for (uint32_t x = static_cast<uint32_t>(0.2f * W) + 1; x < static_cast<uint32_t>(0.8f * W) - 1; ++x) {
        const bool filled = x + 0.5f < 0.5f * W;
        EXPECT_TRUE(test::within_one_step(test::pixel_at(rgba, W, x, y), filled ? fill : track)) << x;
    }
    EXPECT_TRUE(test::within_one_step(test::pixel_at(rgba, W, 2, 2), ground));
    EXPECT_TRUE(test::within_one_step(test::pixel_at(rgba, W, W - 3, H - 3), ground));
}

TEST_F(LoadingFrame, TenFramesLeaveNoGpuObjectBehind) {
    AppState& s = build(96, 64);
    draw(s, 0.0f);  // the canvas's buffer and the driver's first-use objects exist from here on
    const size_t live = s.gpu.device.live_objects();
    for (int i = 0; i < 10; ++i) draw(s, static_cast<float>(i) / 10.0f);
    EXPECT_EQ(s.gpu.device.live_objects(), live);
}

TEST_F(LoadingFrame, SurfaceWithoutAnImageIsSkippedSilently) {
    AppState& s = build(96, 64);
    SDL_Window* other = SDL_CreateWindow("no-image", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr);
    auto instance = gpu::Instance::create();
    ASSERT_TRUE(instance.has_value());
    auto unconfigured = instance->create_surface(gpu::share_window(other));
    ASSERT_TRUE(unconfigured.has_value());
    menu::layout_loading_screen(s.ui, 96, 64, 0.5f);
    s.ui.upload(s.gpu.queue);
    const size_t live = s.gpu.device.live_objects();
    log::Capture logged;
    EXPECT_FALSE(menu::present_loading_frame(s.ui, s.gpu.device, s.gpu.queue, *unconfigured, 96, 64, s.gpu.sample_count));
    EXPECT_EQ(s.gpu.device.live_objects(), live);
    EXPECT_TRUE(logged.lines().empty());
}

}  // namespace
}  // namespace vesk

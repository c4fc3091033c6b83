// A thousand frames of the window path (the frame's image and a view of it, a scene pass, the
// scene blit, present) end with as many live GPU objects, and as many table slots, as they
// began with: the view each frame makes and releases takes the same slot every time.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "gpu/blit.h"
#include "gpu/state.h"

namespace vesk::gpu {
namespace {

TEST(FrameObjects, AThousandFramesLeaveNoObjectAndNoSlotBehind) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    set_window_gl_attributes();
    SDL_Window* w = SDL_CreateWindow("frame-objects", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    auto gpu = Gpu::create(share_window(w), 64, 48, false, 0.5f);
    ASSERT_TRUE(gpu) << gpu.error().to_string();
    auto blit = Blit::create(*gpu);
    ASSERT_TRUE(blit) << blit.error().to_string();
    const Device& device = gpu->device;
    const DeviceState& state = *device.state();

    auto frame = [&]() -> Result<void> {
        auto image = gpu->surface.current_texture();
        if (!image) return std::unexpected(image.error());
        auto view = device.create_view(image->texture, {.label = "frame-view"});
        if (!view) return std::unexpected(view.error());
        auto enc = device.create_command_encoder("frame");
        {
            auto pass = enc.begin_render_pass(
                {.label = "world-pass",
                 .color_attachments = {{.view = gpu->scene_color.view, .clear_value = {0.1, 0.2, 0.3, 1}}}});
        }
        {
            auto pass = enc.begin_render_pass({.label = "blit-pass", .color_attachments = {{.view = *view}}});
            blit->draw(pass);
        }
        auto commands = enc.finish();
        Result<void> done = commands ? gpu->queue.submit(*commands) : std::unexpected(commands.error());
        gpu->surface.present();
        device.release(*view);
        return done;
    };
    ASSERT_TRUE(frame());
    const size_t live = device.live_objects();
    const uint64_t made = device.objects_made();
    const size_t view_slots = state.views.slots.size();

    for (int i = 0; i < 1000; ++i) {
        auto done = frame();
        ASSERT_TRUE(done) << "frame " << i << ": " << done.error().to_string();
    }

    EXPECT_EQ(device.live_objects(), live);
    EXPECT_EQ(device.objects_made() - made, 1000u);  // the frame views, nothing else
    EXPECT_EQ(state.views.slots.size(), view_slots);
    blit->release(device);
}

}  // namespace
}  // namespace vesk::gpu

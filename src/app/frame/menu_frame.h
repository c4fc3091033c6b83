#pragma once
// The frame while no game is played: the menu camera turns the globe, exactly one menu screen
// is drawn from the interface flags, and one pass "menu-pass" draws it.

#include <cstdint>

#include "app/app_state.h"
#include "app/controls/front_screen.h"
#include "core/result.h"
#include "gpu/layer.h"
#include "sky/sky.h"

namespace vesk::app {

// The menu camera's focus after `menu_time` seconds: one turn of the globe in 2π/0.02 s.
DVec3 menu_camera_focus(float menu_time);

// Frame start for the interface: the click flash runs down, the scale follows the window.
void ui_frame_start(AppState& s, float dt);
// Draws the chosen screen into the canvas (screens that are not built yet leave it empty).
void draw_menu_screen(AppState& s);
// "menu-enc" with the pass "menu-pass": cleared to opaque black and depth 1, then the sky
// (when given) and the canvas.
Result<void> record_menu_pass(const gpu::Device& device, const gpu::Queue& queue, const UiCanvas& ui,
                              gpu::TextureView colour, gpu::TextureView resolve, gpu::TextureView depth,
                              const sky::SkyRenderer* sky = nullptr);
// One menu frame after the frame added dt to `menu_time`: camera, screen, upload, pass,
// present. A window without an image loses the frame.
void menu_frame(AppState& s);

}  // namespace vesk::app

#pragma once
// The loading screen: a whole frame drawn and presented at once while the world start runs
// and the regular frame cannot (dark ground, a progress bar, the percentage in digits).

#include <cstdint>

#include "menu/ui_canvas.h"

namespace vesk::gpu {
struct Gpu;
class Device;
class Queue;
class Surface;
}  // namespace vesk::gpu

namespace vesk::menu {

// The percentage shown for a progress (clamped to 0..1, halves away from zero).
uint32_t loading_percent(float progress);
// The frame's rectangles: canvas sized and its rectangles emptied (its buttons are kept).
void layout_loading_screen(UiCanvas& c, uint32_t width, uint32_t height, float progress);
// Renders the uploaded canvas onto the surface's image and presents it; every object it makes
// is released again. False, with nothing drawn, when the surface yields no image.
bool present_loading_frame(const UiCanvas& c, const gpu::Device& device, const gpu::Queue& queue,
                           const gpu::Surface& surface, uint32_t width, uint32_t height, uint32_t sample_count);
void draw_loading_screen(UiCanvas& c, const gpu::Gpu& gpu, float progress);

}  // namespace vesk::menu

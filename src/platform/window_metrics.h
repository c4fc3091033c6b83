#pragma once
// Window sizes in physical pixels and the window's scale factor (physical per logical pixel).

#include <cstdint>

struct SDL_Window;

namespace vesk::platform {

struct WindowMetrics {
    uint32_t width = 0;   // physical pixels, may be 0 for a minimised window
    uint32_t height = 0;
    double scale_factor = 1.0;
};

WindowMetrics window_metrics(SDL_Window* window);

}  // namespace vesk::platform

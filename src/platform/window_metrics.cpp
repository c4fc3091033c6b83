/*
 * Reads a window's drawable and logical sizes from SDL and derives the scale from their widths.
 */
#include "platform/window_metrics.h"

#include <algorithm>

#include <SDL2/SDL.h>

namespace vesk::platform {

WindowMetrics window_metrics(SDL_Window* window) {
    WindowMetrics m;
    // A null window yields the defaults: 0 × 0 at scale 1.
    if (!window) return m;
    int pw = 0, ph = 0, lw = 0, lh = 0;
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    SDL_GetWindowSize(window, &lw, &lh);
    m.width = static_cast<uint32_t>(std::max(pw, 0));
    m.height = static_cast<uint32_t>(std::max(ph, 0));
    // 2560 drawable over 1280 logical pixels gives 2.0; a zero width on either side falls back to
    // 1.0.
    m.scale_factor = lw > 0 && pw > 0 ? static_cast<double>(pw) / lw : 1.0;
    return m;
}

}  // namespace vesk::platform

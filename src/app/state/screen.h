#pragma once
// The window's GPU context and what the platform says of the screen. One part of `AppState`.

#include "gpu/context.h"
#include "platform/platform.h"

namespace vesk {

struct ScreenState {
    // Window, screen and GPU.
    gpu::Gpu gpu;
    PlatformInfo platform;
    bool rendering_active = true;
    bool adaptive_scale = false;
};

}  // namespace vesk

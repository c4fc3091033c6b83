#pragma once
// The window icon: an embedded 64 × 64 PNG decoded to RGBA pixels.

#include <array>
#include <cstdint>
#include <vector>

#include "core/result.h"

struct SDL_Window;

namespace vesk::platform {

extern const std::array<unsigned char, 378> WINDOW_ICON_PNG;

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // rows top first, 4 bytes per pixel
};

Result<RgbaImage> decode_png_rgba(const unsigned char* data, size_t size);

// Decodes the embedded icon and gives it to the window; a failure logs a warning and the
// window keeps no icon.
void apply_window_icon(SDL_Window* window);

}  // namespace vesk::platform

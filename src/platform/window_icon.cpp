/*
 * Decodes the embedded PNG into an RGBA image and hands it to SDL as the window's icon. Either
 * step can fail, and then the function logs and returns before touching the window.
 */
#include "platform/window_icon.h"

#include <SDL2/SDL.h>

#include "core/log.h"

#include "texture/image_codec.h"

namespace vesk::platform {

Result<RgbaImage> decode_png_rgba(const unsigned char* data, size_t size) {
    auto decoded = texture::decode_rgba8(std::span<const uint8_t>(data, size));
    if (!decoded) return std::unexpected(decoded.error());
    RgbaImage img;
    img.width = decoded->width;
    img.height = decoded->height;
    img.pixels = std::move(decoded->pixels);
    return img;
}

void apply_window_icon(SDL_Window* window) {
    auto& lg = log::target("vesk");
    auto img = decode_png_rgba(WINDOW_ICON_PNG.data(), WINDOW_ICON_PNG.size());
    if (!img) {
        lg.warn("иконка окна не читается: {}", img.error().to_string());
        return;
    }
    // The surface borrows the pixels instead of copying them, so img must outlive it. The row
    // pitch is width × 4 bytes, and RGBA32 means R, G, B, A in memory order on any endianness.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(img->pixels.data(), static_cast<int>(img->width),
                                                              static_cast<int>(img->height), 32,
                                                              static_cast<int>(img->width * 4), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        lg.warn("иконка окна не принята: {}", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    // SDL makes its own copy of the icon, so the surface can go at once.
    SDL_FreeSurface(surface);
}

}  // namespace vesk::platform

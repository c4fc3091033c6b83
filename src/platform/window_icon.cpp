#include "platform/window_icon.h"

#include <SDL2/SDL.h>

#include "core/log.h"

// Private copy of the decoder: static functions, so other users of stb_image do not clash.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace vesk::platform {

Result<RgbaImage> decode_png_rgba(const unsigned char* data, size_t size) {
    int w = 0, h = 0, channels = 0;
    unsigned char* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!px) return fail(stbi_failure_reason() ? stbi_failure_reason() : "PNG не читается");
    RgbaImage img;
    img.width = static_cast<uint32_t>(w);
    img.height = static_cast<uint32_t>(h);
    img.pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return img;
}

void apply_window_icon(SDL_Window* window) {
    auto& lg = log::target("vesk");
    auto img = decode_png_rgba(WINDOW_ICON_PNG.data(), WINDOW_ICON_PNG.size());
    if (!img) {
        lg.warn("иконка окна не читается: {}", img.error().to_string());
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(img->pixels.data(), static_cast<int>(img->width),
                                                              static_cast<int>(img->height), 32,
                                                              static_cast<int>(img->width * 4), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        lg.warn("иконка окна не принята: {}", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace vesk::platform

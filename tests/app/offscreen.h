#pragma once
// The renderers' image checks: one gpu::Gpu on a hidden window per test binary, capture of a
// texture to tightly packed RGBA (red first whatever the format), and CPU references encoded
// to sRGB the way the surface's sRGB formats store them.

#include <algorithm>
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/render/capture.h"
#include "gpu/context.h"
#include "gpu/headless.h"

namespace vesk::test {

using Rgba8 = std::array<int, 4>;

// A hidden window of the given size with its GPU context, built once per binary.
inline gpu::Gpu& offscreen_gpu(uint32_t width = 256, uint32_t height = 160) {
    static gpu::Gpu* g = [&] {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler no_leak_tracking;  // the GL driver's blocks at exit
#endif
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            ADD_FAILURE() << SDL_GetError();
            std::abort();
        }
        gpu::set_window_gl_attributes();
        SDL_Window* w = SDL_CreateWindow("offscreen", 0, 0, static_cast<int>(width), static_cast<int>(height),
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!w) {
            ADD_FAILURE() << SDL_GetError();
            std::abort();
        }
        auto made = gpu::Gpu::create(gpu::share_window(w), width, height, false, 1.0f);
        if (!made) {
            ADD_FAILURE() << made.error().to_string();
            std::abort();
        }
        return new gpu::Gpu(std::move(*made));
    }();
    return *g;
}

// A texture's level 0 as RGBA8, rows top first; BGRA formats come back red first.
inline std::vector<uint8_t> capture_rgba(const gpu::Device& device, const gpu::Queue& queue, gpu::Texture texture) {
    auto img = gpu::read_texture(device, queue, texture);
    EXPECT_TRUE(img.has_value()) << (img ? "" : img.error().to_string());
    if (!img) return {};
    auto desc = device.texture_desc(texture);
    const uint32_t pitch = img->width * 4;
    return app::pack_rgba_rows(img->bytes, pitch, img->width, img->height, desc->format);
}

// One linear channel value 0..1 as the 8-bit sRGB code an sRGB target stores.
inline int srgb_code(double linear) {
    const double c = std::clamp(linear, 0.0, 1.0);
    const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(s * 255.0));
}

// The stored RGBA8 of a linear colour in an sRGB target (alpha stays linear).
inline Rgba8 srgb_reference(double r, double g, double b, double a) {
    return {srgb_code(r), srgb_code(g), srgb_code(b), static_cast<int>(std::lround(std::clamp(a, 0.0, 1.0) * 255.0))};
}

inline Rgba8 pixel_at(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Equal within one colour step per channel.
inline bool within_one_step(const Rgba8& a, const Rgba8& b) {
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > 1) return false;
    return true;
}

}  // namespace vesk::test

#pragma once
// Shared pieces of the GPU tests: one headless device per test binary, pixel access and a
// comparison that allows one colour step (surfaces differ by 1 in a small share of pixels).

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <span>

#include "gpu/headless.h"

namespace vesk::gpu::test {

using Rgba = std::array<int, 4>;

// White over the lower-left half of the target, cut by its diagonal: the diagonal's pixels are
// partly covered, which shows whether samples survive a copy or a resolve.
inline constexpr const char* HALF_TRIANGLE_SHADER = R"(
#ifdef VESK_VERTEX
void vs_main() {
    const vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0));
    gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = vec4(1.0, 1.0, 1.0, 1.0); }
#endif
)";

inline HeadlessDevice& headless() {
    static HeadlessDevice* dev = [] {
        auto made = make_headless_device();
        if (!made) {
            ADD_FAILURE() << made.error().to_string();
            std::abort();
        }
        return new HeadlessDevice(std::move(*made));
    }();
    return *dev;
}

// Pixel (x, y) of an RGBA8 image, row 0 at the top; bgra = true swaps red and blue back.
inline Rgba pixel(const Image& img, uint32_t x, uint32_t y, bool bgra = false) {
    const auto* p = reinterpret_cast<const uint8_t*>(img.bytes.data()) + (size_t(y) * img.width + x) * 4;
    if (bgra) return {p[2], p[1], p[0], p[3]};
    return {p[0], p[1], p[2], p[3]};
}

inline bool near(const Rgba& a, const Rgba& b, int tolerance = 1) {
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

template <class T>
std::span<const std::byte> bytes_of(std::span<const T> items) {
    return std::as_bytes(items);
}

template <class T, size_t N>
std::span<const std::byte> bytes_of(const std::array<T, N>& items) {
    return std::as_bytes(std::span<const T>(items));
}


}  // namespace vesk::gpu::test

#pragma once
// What the program knows of its screen: window size in physical pixels, scale factor, aspect,
// platform kind and orientation.

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace vesk {

enum class PlatformKind : uint8_t { Desktop, Mobile };
enum class Orientation : uint8_t { Landscape, Portrait };

std::string_view debug_name(PlatformKind k);
std::string_view debug_name(Orientation o);

struct PlatformInfo {
    uint32_t width = 1;
    uint32_t height = 1;
    float dpi_scale = 1.0f;
    float aspect = 1.0f;
    PlatformKind kind = PlatformKind::Desktop;
    Orientation orientation = Orientation::Landscape;

    // Desktop description of a window; zero sizes become 1, a scale of 0 or less becomes 1.
    static PlatformInfo desktop(uint32_t width, uint32_t height, double scale_factor);

    // A new window size: each at least 1; portrait when the new height exceeds the stored width.
    void resize(uint32_t w, uint32_t h);
    // Interface scale: ((clamp(dpi, 1, 3) − 1) × 0.25 + 1), × 1.4 on mobile.
    float ui_scale() const;
    // "Платформа: Desktop 1280×800 px, DPI×1.00, Landscape, ui_scale=1.00"
    std::string describe() const;
};

// Window pixels to normalised device coordinates (y up) on a surface of width × height.
glm::vec2 ndc_point(double x, double y, uint32_t width, uint32_t height);

}  // namespace vesk

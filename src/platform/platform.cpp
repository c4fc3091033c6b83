/*
 * Derives aspect, orientation and interface scale from a window's size and DPI, and maps window
 * pixels to device coordinates. Sizes are raised to at least 1 before any division, so a minimised
 * window gives finite results.
 */
#include "platform/platform.h"

#include <algorithm>

#include <fmt/format.h>

namespace vesk {

std::string_view debug_name(PlatformKind k) { return k == PlatformKind::Mobile ? "Mobile" : "Desktop"; }
std::string_view debug_name(Orientation o) { return o == Orientation::Portrait ? "Portrait" : "Landscape"; }

PlatformInfo PlatformInfo::desktop(uint32_t width, uint32_t height, double scale_factor) {
    PlatformInfo p;
    p.width = std::max(width, 1u);
    p.height = std::max(height, 1u);
    auto s = static_cast<float>(scale_factor);
    // The comparison is also false for NaN, so an unusable scale ends as 1.
    p.dpi_scale = s > 0.0f ? s : 1.0f;
    p.aspect = static_cast<float>(p.width) / static_cast<float>(p.height);
    p.kind = PlatformKind::Desktop;
    // A square window counts as landscape, here and in resize.
    p.orientation = p.width < p.height ? Orientation::Portrait : Orientation::Landscape;
    return p;
}

// Aspect and orientation are recomputed from the clamped sizes; DPI scale and kind stay as they
// were.
void PlatformInfo::resize(uint32_t w, uint32_t h) {
    width = std::max(w, 1u);
    height = std::max(h, 1u);
    orientation = height > width ? Orientation::Portrait : Orientation::Landscape;
    aspect = static_cast<float>(width) / static_cast<float>(height);
}

float PlatformInfo::ui_scale() const {
    float f = kind == PlatformKind::Mobile ? 1.4f : 1.0f;
    // A DPI scale of 2 gives (2 − 1) × 0.25 + 1 = 1.25 on desktop and 1.75 on mobile.
    return ((std::clamp(dpi_scale, 1.0f, 3.0f) - 1.0f) * 0.25f + 1.0f) * f;
}

std::string PlatformInfo::describe() const {
    return fmt::format("Платформа: {} {}×{} px, DPI×{:.2f}, {}, ui_scale={:.2f}", debug_name(kind), width, height,
                       dpi_scale, debug_name(orientation), ui_scale());
}

glm::vec2 ndc_point(double x, double y, uint32_t width, uint32_t height) {
    double w = std::max(width, 1u);
    double h = std::max(height, 1u);
    // On an 800-pixel-wide surface x = 400 gives 0; y = 0, the top edge, gives +1 because window y
    // runs downwards.
    return {static_cast<float>(2.0 * x / w - 1.0), static_cast<float>(1.0 - 2.0 * y / h)};
}

}  // namespace vesk


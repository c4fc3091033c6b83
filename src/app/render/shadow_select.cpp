/*
 * Small stateless rules that turn settings, camera distance and object state into shadow sizes and
 * strengths, clamped so that extreme input stays in a usable range.
 */
#include "app/render/shadow_select.h"

#include <algorithm>
#include <cmath>

namespace vesk::app {

float shadow_strength(uint8_t level) {
    switch (level) {
        case 0: return 0.0f;
        case 1: return 0.85f;
        case 2: return 1.0f;
        case 3: return 1.25f;
        default: return 1.0f;
    }
}

std::optional<double> shadow_radius(float strength, double camera_distance) {
    // Written as negated comparisons so that a NaN also yields no radius.
    if (!(strength > 0.0f) || !(camera_distance < SHADOW_MAX_CAMERA_M)) return std::nullopt;
    // At 50 m the product 70 is raised to 120, at 1000 m it is 1400, and at 2000 m 2800 is cut to
    // 2400.
    return std::clamp(1.4 * camera_distance, 120.0, SHADOW_MAX_CAMERA_M);
}

float building_height_factor(bool under_construction, float progress) {
    if (!under_construction) return 1.0f;
    return std::max(std::clamp(progress, 0.02f, 1.0f), 0.05f);
}

Blob hopper_blob(double altitude) {
    const double a = std::max(altitude, 0.0);
    // At 100 m altitude the radius is 6 + 8 = 14 and the height, 112, is capped at 60.
    return Blob{static_cast<float>(std::min(6.0 + 0.08 * a, 26.0)), static_cast<float>(std::min(12.0 + a, 60.0))};
}

bool inside_near_window(float x, float y, float z) {
    constexpr auto EDGE = static_cast<float>(NEAR_WINDOW_EDGE);
    return std::abs(x) < EDGE && std::abs(y) < EDGE && z >= 0.0f && z <= 1.0f;
}

float terrain_shadow_strength(float strength, bool far_layer_on, float sigma) {
    if (!(strength > 0.0f) || !far_layer_on) return 0.0f;
    // A sigma of 0.53 gives 0.09 / 0.18 = 0.5 and so 0.31. From 0.62 upward the result is 0.
    return 0.62f * std::clamp((0.62f - sigma) / 0.18f, 0.0f, 1.0f);
}

}  // namespace vesk::app

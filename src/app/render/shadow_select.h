#pragma once
// The per-frame choice between the sun shadow map and cheap blob shadows: the numbers that
// decide which objects near the camera cast and how large their shadows are. Pure functions;
// the renderers that take the casters and blobs consume them.

#include <cstdint>
#include <optional>

namespace vesk::app {

inline constexpr double SHADOW_MAX_CAMERA_M = 2400.0;
// Objects whose base projects inside this share of the near window use the shadow map.
inline constexpr double NEAR_WINDOW_EDGE = 0.74;

// Shadow strength by the settings' shadow level: 0 → 0, 1 → 0.85, 2 → 1, 3 → 1.25, else 1.
float shadow_strength(uint8_t level);

// The radius around the focus within which objects cast, for camera distance h; none when
// the strength is 0 or the camera is at 2400 m or higher.
std::optional<double> shadow_radius(float strength, double camera_distance);

// The height factor of a building: construction progress clamped to 0.02..1, at least 0.05;
// 1 once operational.
float building_height_factor(bool under_construction, float progress);

// The blob of a hopper `altitude` metres above the ground.
struct Blob {
    float radius = 0.0f;
    float height = 0.0f;
};
Blob hopper_blob(double altitude);

// Whether a point projected by the near layer's sun matrix lies in the window's central part.
bool inside_near_window(float x, float y, float z);

// The globe's terrain shadow strength for shadow strength s, the far layer's state and the
// sun-height sine sigma: 0.62 · clamp((0.62 − σ) / 0.18, 0, 1).
float terrain_shadow_strength(float strength, bool far_layer_on, float sigma);

}  // namespace vesk::app

#pragma once
// Which of the two shadow layers are in use this frame and their sun matrices. The near
// layer (objects, at most 260 m) is rebuilt every frame; the far layer (relief, up to 12 km)
// is a cache redrawn only when stale and otherwise shifted with the camera.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "camera/camera.h"
#include "geo/sphere.h"

namespace vesk::shadow_map {

inline constexpr double NEAR_DEPTH_M = 1800.0;
inline constexpr double FAR_DEPTH_M = 240'000.0;

struct Cascades {
    glm::mat4 near_view_proj{1.0f};
    glm::mat4 far_view_proj{1.0f};         // valid for this frame's eye
    glm::mat4 far_cached_view_proj{1.0f};  // as of the last far redraw
    DVec3 far_cached_eye{0.0};
    DVec3 far_cached_focus{0.0};
    glm::vec3 far_cached_sun{0.0f, 1.0f, 0.0f};
    uint32_t far_age_frames = std::numeric_limits<uint32_t>::max();
    bool far_redraw = true;
    bool near_active = false;
    bool far_active = false;
    double sun_height = 0.0;  // sine of the sun's elevation at the focus
    float near_extent_m = 260.0f;
    float far_extent_m = 300.0f;
};

struct CascadeInput {
    glm::vec3 sun_dir{0.0f};      // toward the sun, any length
    double focus_ground_m = 0.0;  // ground height at the focus
    bool full = false;            // shadow level 2 or more
    bool has_cap = false;         // the globe has a cap mesh
    double cap_radius_m = 0.0;
};

// VESK_SHADOWFAR: a float above 1 (surrounding white space ignored), else none.
std::optional<float> parse_far_side(const std::optional<std::string>& text);

// Side of the far window for orbit distance d: 4·d, at most twice the cap radius, 300..12,000 m.
float far_side_m(double distance, bool has_cap, double cap_radius_m);

// Decides the layers of the frame and updates the matrices; returns near_active.
bool update_cascades(Cascades& c, const Camera& camera, const CascadeInput& in);

}  // namespace vesk::shadow_map

#pragma once
// The view onto the planet. In orbit mode the eye hangs above a ground focus and looks straight
// down at the centre; pose mode (first person, cockpit) has an explicit eye and target.
// Matrices are camera-relative: the eye is the origin, so the view is a pure rotation.

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <glm/fwd.hpp>

#include "core/clock.h"
#include "geo/sphere.h"
#include "terrain/terrain.h"

namespace vesk {

using Instant = std::chrono::steady_clock::time_point;

struct OrbitMode {};

struct PoseMode {
    DVec3 eye{0.0};     // world metres
    DVec3 target{0.0};  // world point looked at
    DVec3 pose_up{0.0, 1.0, 0.0};
    float pose_fov = 0.0f;  // vertical, radians
};

using CameraMode = std::variant<OrbitMode, PoseMode>;

struct PanSample {
    Instant at;
    DVec3 focus{0.0};
};

// Pan state beside the main camera: the grabbed ground point and the recent foci.
struct PanGrab {
    std::optional<DVec3> grab;
    std::vector<PanSample> samples;  // oldest first

    // Keeps the samples at most 0.15 s old at `now`.
    void retain_recent(Instant now);
};

inline constexpr double CAMERA_MIN_DISTANCE_M = 15.0;
inline constexpr double CAMERA_MAX_DISTANCE_M = 24'000'000.0;
inline constexpr double CAMERA_MAX_ALTITUDE_M = 8'000'000.0;
inline constexpr double FLING_MAX_SPEED = 8.0;  // rad/s

struct Camera {
    std::optional<DVec3> up;          // stored view-up; absent until the first pan
    std::optional<DVec3> fling_axis;  // absent when no fling runs
    CameraMode mode = OrbitMode{};
    DVec3 focus{0.3299265994965099, 0.25894239172604866, 0.907798037402518};
    double distance = 600.0;
    double target_distance = 600.0;
    double ground = 0.0;  // terrain elevation under the focus, kept by the frame
    double fling_speed = 0.0;
    double pan_inertia_near = 0.0;
    float fov = 0.87266463f;  // vertical setting, radians

    // Defaults; the field of view comes from VESK_FOV (degrees) when it holds a number.
    static Camera create();

    bool is_pose() const { return std::holds_alternative<PoseMode>(mode); }
    DVec3 eye() const;
    // Orbit field of view: at most 26° below 18 km, the setting above 50 km.
    float effective_fov() const;

    glm::mat4 view_proj(float aspect) const;
    static glm::mat4 orbit_view_proj(const DVec3& focus, double distance, float fov, float aspect, const DVec3& up);
    DVec3 up_reference(const DVec3& focus) const;

    void update(float dt);
    void zoom(double factor);
    void set_focus(const DVec3& direction);
    // CameraSetAltitude: both distances at once, no easing.
    void set_altitude(double meters);

    std::optional<DVec3> ground_under(float aspect, float x, float y, const Terrain& terrain) const;
    std::optional<std::pair<float, float>> project_for_focus(const DVec3& candidate, float aspect, const DVec3& point,
                                                             const Terrain& terrain) const;

    void pan_begin(PanGrab& pan, float aspect, float x, float y, const Terrain& terrain, Instant now);
    void pan_drag(PanGrab& pan, float aspect, float x, float y, const Terrain& terrain, Instant now);
    void pan_end(PanGrab& pan, Instant now);

    void stop_fling();
};

namespace camera {

// Near and far planes for an eye h metres above the ground.
std::pair<double, double> clip_planes(double h);
// Right-handed perspective, depth 0 at near and 1 at far.
glm::mat4 perspective(float fov_y, float aspect, double near, double far);
// Look-along rotation with the eye at the origin.
glm::mat4 look_along(const DVec3& forward, const DVec3& up);
// v turned about the unit axis a by angle (Rodrigues).
DVec3 rotate_about(const DVec3& v, const DVec3& a, double angle);

}  // namespace camera
}  // namespace vesk

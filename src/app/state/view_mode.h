#pragma once
// The main view's modes: first person and the hopper cockpit, their records, and the keys held
// for avatar and hopper control.

#include <cstdint>
#include <optional>

#include "camera/camera.h"
#include "geo/sphere.h"

namespace vesk {

enum class ViewMode : uint8_t { EnterFirstPerson = 0, FirstPerson = 1, LeaveFirstPerson = 2, Strategic = 3 };

// W/Up, A/Left, S/Down, D/Right, Space, Shift, Ctrl, Q, E, R, F.
struct HeldKeys {
    bool w = false, a = false, s = false, d = false;
    bool space = false, shift = false, ctrl = false;
    bool q = false, e = false, r = false, f = false;
    bool operator==(const HeldKeys&) const = default;
};

// The orbit view kept for a flight into a mode and back out of it.
struct SavedView {
    DVec3 eye{0.0};
    DVec3 target{0.0};
    DVec3 up{0.0, 1.0, 0.0};
    float fov = 0.0f;
    DVec3 focus{0.0, 0.0, 1.0};
    double return_distance = 600.0;
};

struct FirstPersonView {
    SavedView pose;
    float progress = 0.0f;  // 0..1 of the running flight in or back
    float bob_phase = 0.0f;
    float bob_amount = 0.0f;
    int8_t last_fwd = 0;
    int8_t last_strafe = 0;
};

enum class CockpitPhase : uint8_t { Entering = 0, Inside = 1, Leaving = 2 };
enum class CockpitView : uint8_t { Nose = 0, Right = 1, Rear = 2, Left = 3, Down = 4 };

// The auto-level's last correction until the ship's pitch shows it: the pitch it was worked out
// from, and the frames and frame time since it was sent (or since levelling began).
struct AutoLevelWait {
    std::optional<float> sent_from;
    uint32_t frames = 0;
    float dt = 0.0f;
};

struct CockpitSession {
    SavedView pose;
    float progress = 0.0f;
    float look_yaw = 0.0f;
    float look_pitch = 0.0f;
    float throttle = 0.0f;
    float rcs = 0.0f;  // the last command's
    float hopper_pitch = 0.0f;
    bool auto_trim = false;
    AutoLevelWait trim_wait;
    CockpitPhase phase = CockpitPhase::Entering;
    CockpitView view = CockpitView::Nose;
};

inline constexpr double FP_RETURN_MIN_M = 40.0;
inline constexpr double COCKPIT_RETURN_MIN_M = 60.0;
inline constexpr double RETURN_MAX_M = 600.0;
// Fuel at or below this leaves the cockpit closed.
inline constexpr float COCKPIT_MIN_FUEL_KG = 1.0f;

namespace app {

// The camera's current view and the distance to return to, clamped to min_m..600 m.
SavedView save_view(const Camera& camera, double min_m);
// Before a flight back: the pose the camera holds now (pose mode) and its focus.
void save_return_view(SavedView& v, const Camera& camera);

}  // namespace app
}  // namespace vesk

/*
 * Copies the camera's eye, target, up, field of view and focus into a `SavedView`, taking the
 * pose's own values where the camera is in pose mode.
 */
#include "app/state/view_mode.h"

#include <algorithm>
#include <variant>

namespace vesk::app {

SavedView save_view(const Camera& camera, double min_m) {
    SavedView v;
    v.eye = camera.eye();
    v.target = camera.focus * (R + camera.ground);
    v.up = camera.up_reference(camera.focus);
    v.fov = camera.effective_fov();
    if (const auto* pose = std::get_if<PoseMode>(&camera.mode)) {
        v.target = pose->target;
        v.up = pose->pose_up;
        v.fov = pose->pose_fov;
    }
    v.focus = camera.focus;
    // With a minimum of 40 m, a distance of 25 m is kept as 40 and 900 m as 600.
    v.return_distance = std::clamp(camera.distance, min_m, RETURN_MAX_M);
    return v;
}

// Leaves `return_distance` as `save_view` set it; outside pose mode only the focus changes.
void save_return_view(SavedView& v, const Camera& camera) {
    if (const auto* pose = std::get_if<PoseMode>(&camera.mode)) {
        v.eye = pose->eye;
        v.target = pose->target;
        v.up = pose->pose_up;
        v.fov = pose->pose_fov;
    }
    v.focus = camera.focus;
}

}  // namespace vesk::app

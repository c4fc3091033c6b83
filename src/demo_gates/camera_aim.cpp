/*
 * Sends a gate's camera to a view and polls until the camera reports it. camera_moved_to is called
 * again frame after frame: it sends the view once, then compares, and g.step and g.elapsed carry
 * the progress between calls. After a timeout camera_miss words the failure from a fresh camera
 * reply.
 */
#include "demo_gates/camera_aim.h"

#include <cmath>

#include <fmt/format.h>

namespace vesk::demo_gates {

DVec3 camera_focus(const reply::Camera& cam) { return direction_of_lonlat(cam.lon, cam.lat); }

void send_camera(GateCommon& g, GatePort& port, const CameraView& view) {
    port.push(cmd::CameraFocus{view.focus}, CommandOrigin::replay());
    port.push(cmd::CameraSetAltitude{view.altitude_m}, CommandOrigin::replay());
    g.pause = CAMERA_SETTLE_S;
}

bool camera_shows(GatePort& port, const CameraView& view) {
    const auto cam = camera_of(port);
    return cam && std::abs(cam->altitude_m - view.altitude_m) < CAMERA_VIEW_TOLERANCE_M &&
           vesk::ground_distance_m(camera_focus(*cam), view.focus) < CAMERA_VIEW_TOLERANCE_M;
}

CameraWait camera_moved_to(GateCommon& g, GatePort& port, uint32_t move, const CameraView& view) {
    // For move 0 at step 0 the view is sent and step becomes 1; further calls with move 0 just
    // compare.
    if (g.step <= move) {
        send_camera(g, port, view);
        g.step = move + 1;
        g.elapsed = 0.0f;
        return CameraWait::Waiting;
    }
    // Tested before the limit, so a view reached just as the time runs out still counts.
    if (camera_shows(port, view)) return CameraWait::Shows;
    return g.elapsed >= CAMERA_VIEW_WAIT_S ? CameraWait::TimedOut : CameraWait::Waiting;
}

std::string camera_miss(GatePort& port, const CameraView& view) {
    const auto cam = camera_of(port);
    const std::string head = fmt::format("камера не показала вид за {} с", CAMERA_VIEW_WAIT_S);
    if (!cam) return head + ": Query::CameraPose не ответил";
    return fmt::format("{}: высота {:.1f} м вместо {:.1f} м, фокус в {:.1f} м от цели", head, cam->altitude_m,
                       view.altitude_m, vesk::ground_distance_m(camera_focus(*cam), view.focus));
}

}  // namespace vesk::demo_gates

#include "demo_gates/camera_aim.h"

#include <cmath>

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

bool camera_moved_to(GateCommon& g, GatePort& port, uint32_t move, const CameraView& view) {
    if (g.step <= move) {
        send_camera(g, port, view);
        g.step = move + 1;
        return false;
    }
    return camera_shows(port, view);
}

}  // namespace vesk::demo_gates

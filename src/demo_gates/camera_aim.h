#pragma once
// A picture after a camera move waits for the move. A gate's camera commands run with the
// frame's next executor, after the frame that pushed them was drawn, so a picture asked in that
// frame would show the view before the move. The gate sends the camera, pauses its step for a
// second of frame time (the ground and the detail window follow the camera over a few frames)
// and asks for the picture once the camera reports the view it was sent to. A camera that has
// not shown that view 10 s of frame time after the move (one the view clamps, say) ends the
// wait, so the gate fails with a line instead of waiting for the watchdog.

#include <string>

#include "bus/bus_query.h"
#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {

inline constexpr float CAMERA_SETTLE_S = 1.0f;
inline constexpr double CAMERA_VIEW_TOLERANCE_M = 1.0;
inline constexpr float CAMERA_VIEW_WAIT_S = 10.0f;

enum class CameraWait : uint8_t { Waiting, Shows, TimedOut };

struct CameraView {
    DVec3 focus{0.0, 0.0, 1.0};
    double altitude_m = 0.0;
};

// The camera's focus direction from its reply (degrees).
DVec3 camera_focus(const reply::Camera& cam);
// Pushes `CameraFocus` and `CameraSetAltitude` with origin `Replay` and pauses the gate's step.
void send_camera(GateCommon& g, GatePort& port, const CameraView& view);
// `Query::CameraPose` reports the view's focus and height.
bool camera_shows(GatePort& port, const CameraView& view);
// The gate's camera move number `move` (the gate's `step` counts the moves sent): sends the
// view the first time (the gate's `elapsed` starts again), then says whether the camera shows
// it, or that CAMERA_VIEW_WAIT_S have passed without.
CameraWait camera_moved_to(GateCommon& g, GatePort& port, uint32_t move, const CameraView& view);
// A failure line's "камера не показала вид за 10 с: …" with what the camera shows instead.
std::string camera_miss(GatePort& port, const CameraView& view);

}  // namespace vesk::demo_gates

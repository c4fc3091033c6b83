#pragma once
// Small tests on a commander's view shared by every branch: the camera tests, the ground
// distance, and the commander's log.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/log.h"
#include "core/numeric.h"
#include "geo/sphere.h"
#include "world/ai_view.h"

namespace vesk::ai {

// P lies within the camera radius less the margin (never below 0) of the focus.
inline bool in_view(const AiCameraView& cam, const DVec3& p, double margin_m) {
    return ground_distance_m(cam.focus, p) <= std::max(cam.radius_m - margin_m, 0.0);
}

// The camera has held still for at least 8 ticks.
inline bool settled(const AiCameraView& cam, uint64_t tick) {
    return cam.settled_since_tick.has_value() && sat_sub(tick, *cam.settled_since_tick) >= 8;
}

// The camera is already moving to the normalised point at this altitude.
inline bool heading_to(const AiCameraView& cam, const DVec3& p_hat, double altitude_m) {
    return ground_distance_m(cam.target, p_hat) < 1.0 && std::abs(cam.target_altitude_m - altitude_m) < 1.0;
}

// The point at a ground offset (east, north) metres from x in x's tangent frame.
inline DVec3 tangent_offset(const DVec3& x, double east_m, double north_m) {
    const TangentBasis b = tangent_basis(x);
    return offset_on_sphere(x, b.east, b.north, east_m / R, north_m / R);
}

log::Target& logger();

}  // namespace vesk::ai

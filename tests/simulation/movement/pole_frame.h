#pragma once
// The movement tests' ground: the tangent frame at (0, 0, 1), east = +x and north = +y, with
// points and circles placed in metres east and north of it.

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk::pole_frame {

inline const DVec3 ORIGIN(0.0, 0.0, 1.0);
inline const DVec3 EAST(1.0, 0.0, 0.0);
inline const DVec3 NORTH(0.0, 1.0, 0.0);

inline DVec3 at(double east_m, double north_m) { return offset_on_sphere(ORIGIN, EAST, NORTH, east_m / R, north_m / R); }

inline Circle circle_at(double east_m, double north_m, double radius_m) { return Circle{at(east_m, north_m), radius_m / R}; }

}  // namespace vesk::pole_frame

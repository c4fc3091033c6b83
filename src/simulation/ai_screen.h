#pragma once
// Helpers of the AI observation (Simulation::ai_screen) that tests and commanders share.

#include <string>

#include "world/ai_view.h"

namespace vesk {

namespace simulation {

// Ground radius in metres that an AI look camera at this altitude sees: the field of view
// widens from 26° (up to 18 km) to 50° (from 50 km), capped by the horizon, at least 25 m.
double ai_camera_radius_m(double altitude_m);

}  // namespace simulation

// Debug text of the observation types: the type name, then its fields by name in order.
std::string debug_text(const AiCameraView& v);
std::string debug_text(const AiVisibleUnit& v);
std::string debug_text(const AiVisibleBuilding& v);
std::string debug_text(const AiVisibleDeposit& v);
std::string debug_text(const AiVisibleHopper& v);
std::string debug_text(const AiWorldView& v);

}  // namespace vesk

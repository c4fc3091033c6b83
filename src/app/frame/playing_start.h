#pragma once
// The decisions of the playing-frame start that need no GPU: when deposits are asked for
// around the camera, and the notices of the simulation's refusals and released units.

#include <cstdint>
#include <optional>
#include <string>

#include "geo/sphere.h"
#include "simulation/simulation.h"

namespace vesk::app {

// The radius of a deposit request for a camera distance: clamp(2.5·h + 2500, 3000, 60000) m.
double regen_radius(double camera_distance);

// A new request is due when the focus moved more than 0.35 of the radius from the last
// request, or the distance changed by a factor above 1.6 or below 0.6.
bool regen_due(const DVec3& focus, double distance, const DVec3& last_focus, double last_distance);

// "СТРОЙКА ОТКЛОНЕНА: {}" for a refusal newer than `seen` (which then takes its tick).
std::optional<std::string> refusal_notice(const std::optional<PlacementRefusal>& refusal, uint64_t& seen);

// "СИСТЕМА РАЗЖАЛА ЗАСТРЯВШИХ ТЕССАРИН: {}" with the growth of the released count.
std::optional<std::string> release_notice(uint32_t released, uint32_t& seen);

}  // namespace vesk::app

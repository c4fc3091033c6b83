#pragma once
// Per-kind lamp of an operational building: reach, brightness and colour, and its mast.

#include <glm/vec3.hpp>

#include "world/records.h"

namespace vesk::lights {

struct LampKind {
    float radius_m;    // reach of the light
    float strength;    // brightness at 1 m
    glm::vec3 color;   // linear RGB
};

const LampKind& lamp_kind(BuildingKind kind);

// Mast height above the ground: 9 m plus a third of the building's height and a bit.
double mast_height_m(BuildingKind kind);

}  // namespace vesk::lights

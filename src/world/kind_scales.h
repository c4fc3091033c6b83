#pragma once
// The horizontal model scale of each building kind (footprint radius over the procedural
// mesh's widest point): the world's ramp geometry stands on these. They are the procedural
// meshes' measured scales, written out so the world needs no mesh code; a mesh test checks
// they still equal the measurement. Imported models never change them: the ramp rule must be
// the same on every machine that steps the world.

#include <array>
#include <cstddef>

#include "world/records.h"

namespace vesk {

inline constexpr std::array<double, BUILDING_KIND_COUNT> HORIZONTAL_KIND_SCALES = {
    0x1.120c679584be2p+0,   // MainBase
    0x1.b170ba554b828p+0,   // Reactor
    0x1.149a5d7db8cf9p+0,   // Extractor
    0x1.49793b77f47d1p+0,   // Fabricator
    0x1.3c9da8e98f2aap+0,   // TessFactory
    0x1.4d77ce22f62p+0,     // Warehouse
    0x1.a6b856e49ca99p-1,   // LandingPad
    0x1.2c06be2d4b6aep+0,   // FuelPlant
    0x1.527b9e0ac3eabp+0,   // Compressor
    0x1.527b9e0ac3eabp+0,   // Electrolyzer
    0x1.387a8669fda61p+0,   // Sabatier
};

inline double horizontal_kind_scale(BuildingKind kind) { return HORIZONTAL_KIND_SCALES[static_cast<size_t>(kind)]; }

}  // namespace vesk

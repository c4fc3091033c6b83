#pragma once
// The detail window: a 2048 × 2048 RGBA8 image with its mip chain that covers a longitude /
// latitude rectangle around the camera focus, built from the pack's colour, luminance and
// mask layers, far finer than the globe's whole-planet colour map. Also the rounded box mip
// chain of single-channel patches.

#include <array>
#include <cstdint>
#include <vector>

#include "geo/sphere.h"
#include "map_pack/pack_ref.h"
#include "tile_cache/tile_cache.h"

namespace vesk::planet_lod {

inline constexpr uint32_t DETAIL_EDGE = 2048;
inline constexpr uint32_t DETAIL_MIPS = 12;
inline constexpr double FACE_EDGE_M = 5324214.149671302;  // a quarter of the equator
inline constexpr double EQUATOR_M = 21296856.59868521;
inline constexpr double POLE_TO_POLE_M = 10648428.299342604;
inline constexpr double MAX_SPAN = 0.999;

struct DetailWindow {
    std::vector<std::vector<uint8_t>> mips{};  // level k: (2048 >> k)² RGBA8 texels, row 0 northmost
    double metres_per_texel = 0.0;
    DVec3 centre{0.0, 1.0, 0.0};
    float u_min = 0.0f;  // longitude fraction of the left edge, u = atan2(x, z) / 2π + 0.5
    float v_min = 0.0f;  // colatitude fraction of the top edge
    float u_span = 0.0f;
    float v_span = 0.0f;
};

// Where a window lies and at which pack levels it reads, for a direction and a requested
// metres per texel.
struct DetailLayout {
    double metres_per_texel = 0.0;
    float u_min = 0.0f, v_min = 0.0f, u_span = 0.0f, v_span = 0.0f;
    uint8_t color_lod = 0, luma_lod = 0, mask_lod = 0;
};
DetailLayout detail_layout(const std::array<uint8_t, LAYER_COUNT>& max_lod, const DVec3& dir, double requested);

// The pack level for a scale: 0 below 1024 texels per face edge, else the smallest l with
// 2^l ≥ ⌊texels per face edge / 512⌋.
uint8_t level_for_scale(double metres_per_texel);

// The alpha of a texel from its mask class byte and |latitude| in degrees (255 near the poles
// and on ice classes, 128 or 0 by class elsewhere).
uint8_t detail_alpha(uint8_t mask_class, double abs_latitude_deg);

DetailWindow build_detail_window(const VeskPack& pack, TileCache& cache, const DVec3& dir, double metres_per_texel);

// Each next level halves both sizes with the rounded mean (a + b + c + d + 2) >> 2 per byte.
std::vector<std::vector<uint8_t>> rounded_mips(std::vector<uint8_t> level0, uint32_t edge, uint32_t channels);
// A 512 × 512 single-byte patch and its 9 smaller levels.
std::vector<std::vector<uint8_t>> box_mips_r8(std::vector<uint8_t> patch);

}  // namespace vesk::planet_lod

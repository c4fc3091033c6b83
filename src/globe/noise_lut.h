#pragma once
// The globe's noise lookup table: 256² RGBA8 of tiling value-noise layers (grain, patches,
// a ridge channel and pebbles) with its mip chain, made once at start-up.

#include <cstdint>
#include <vector>

namespace vesk::globe {

inline constexpr uint32_t LUT_SIDE = 256;
inline constexpr uint32_t LUT_LEVELS = 9;

// Value of cell (cx, cy) of a layer with seed `seed`, in [0, 1).
double lut_cell_value(uint64_t cx, uint64_t cy, uint64_t seed);

// The layer of `period` cells per side at (x, y) in the unit tile: bilinear, smoothstep weights.
float lut_layer(float x, float y, uint32_t period, uint64_t seed);

// Level 0 first, each RGBA8 row-major (R the lowest byte).
std::vector<std::vector<uint8_t>> noise_lut_levels();

}  // namespace vesk::globe

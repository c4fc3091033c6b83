#pragma once
// The pack's micro-texture dictionary: 3 biomes × 6 single-channel 512 × 512 patches (pages
// {face biome, Micro, lod 0, x patch, y 0}), each with its rounded mip chain.

#include <cstdint>
#include <optional>
#include <vector>

#include "map_pack/pack_ref.h"

namespace vesk::planet_lod {

inline constexpr uint32_t MICRO_BIOMES = 3;
inline constexpr uint32_t MICRO_PATCHES = 6;
inline constexpr size_t MICRO_PATCH_BYTES = 512 * 512;

// The 18 mip chains in reading order (array layer 6·biome + patch); none when a page cannot be
// read or has the wrong size.
std::optional<std::vector<std::vector<std::vector<uint8_t>>>> read_micro_dictionary(const VeskPack& pack);

}  // namespace vesk::planet_lod

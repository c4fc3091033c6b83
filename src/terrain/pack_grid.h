#pragma once
// The equirectangular height grid read from a map pack's height layer.

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "map_pack/pack_ref.h"

namespace vesk::terrain {

struct PackGridShape {
    uint64_t width = 2048;
    uint64_t height = 1024;
    uint8_t page_lod = 0;
};

inline constexpr uint64_t PACK_GRID_CACHE_BUDGET = 256ull << 20;

// Grid size and page lod for the pack's finest height lod: 2048 × 2^L capped at 8192.
PackGridShape pack_grid_shape(const VeskPack& pack);

// Heights of every cell (row 0 at the +y pole) read by `workers` threads through one
// private cache; any failed sample fails the whole grid.
Result<std::vector<float>> pack_height_grid(const VeskPack& pack, const PackGridShape& shape, unsigned workers);

}  // namespace vesk::terrain

#pragma once
// A mask source: an open map pack with its own tile cache, for callers that query masks
// repeatedly from one place (the simulation's ground queries).

#include "tile_cache/tile_cache.h"
#include "map_layers/masks.h"
#include "map_pack/pack_ref.h"

namespace vesk::map_layers {

inline constexpr uint64_t SIMULATION_CACHE_BUDGET = 64 * MIB;

struct MaskSource {
    MaskSource(std::shared_ptr<const VeskPack> pack_, uint64_t budget_bytes)
        : pack(std::move(pack_)), cache(TileCache::create(budget_bytes)) {}

    std::shared_ptr<const VeskPack> pack;
    mutable TileCache cache;  // locks internally; sampling through a const source is safe
};

}  // namespace vesk::map_layers

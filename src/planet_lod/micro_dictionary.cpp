/*
 * Walks the pack's micro pages biome by biome, patch by patch, and turns each into a mip chain;
 * the first unusable page drops the whole dictionary.
 */
#include "planet_lod/micro_dictionary.h"

#include "planet_lod/detail_window.h"
#include "map_pack/pack.h"

namespace vesk::planet_lod {

std::optional<std::vector<std::vector<std::vector<uint8_t>>>> read_micro_dictionary(const VeskPack& pack) {
    std::vector<std::vector<std::vector<uint8_t>>> chains;
    // The loop order fixes the index: biome 2, patch 3 lands at 6·2 + 3 = 15.
    for (uint32_t b = 0; b < MICRO_BIOMES; ++b)
        for (uint32_t p = 0; p < MICRO_PATCHES; ++p) {
            VeskTileKey key{};
            key.face = static_cast<uint8_t>(b);
            key.layer = static_cast<uint8_t>(LayerKind::Micro);
            key.lod = 0;
            key.x = p;
            key.y = 0;
            auto page = pack.read_page(key);
            if (!page || page->size() != MICRO_PATCH_BYTES) return std::nullopt;
            chains.push_back(box_mips_r8(std::move(*page)));
        }
    return chains;
}

}  // namespace vesk::planet_lod

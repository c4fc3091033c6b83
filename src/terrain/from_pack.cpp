/*
 * Samples a map pack's height layer into an equirectangular grid and builds a terrain from it. The
 * shape is settled first, since it fixes both the grid size and the page lod to read. Worker
 * threads then fill the rows through a shared tile cache, and a shared flag turns one failed
 * sample into an error for the whole grid. A complete grid goes through the same build as other
 * sources.
 */
#include <atomic>
#include <bit>
#include <cmath>

#include "terrain/pack_grid.h"
#include "terrain/terrain.h"
#include "map_layers/row_workers.h"
#include "map_layers/sampling.h"
#include "map_pack/pack.h"

namespace vesk {

namespace terrain {

PackGridShape pack_grid_shape(const VeskPack& pack) {
    const uint8_t top = pack.layer_max_lod(LayerKind::Height);
    uint64_t w = top >= 23 ? 2048 : std::min<uint64_t>(uint64_t(2048) << top, 8192);
    // Takes the base-2 logarithm of w / 2048: 8192 gives 4, whose bit width is 3, hence lod 2. The
    // minimum with top keeps the lod within what the layer has.
    uint8_t from_width = static_cast<uint8_t>(std::bit_width(w / 2048) - 1);
    return {w, w / 2, std::min(top, from_width)};
}

Result<std::vector<float>> pack_height_grid(const VeskPack& pack, const PackGridShape& shape, unsigned workers) {
    const uint64_t w = shape.width, h = shape.height;
    std::vector<float> grid(w * h, 0.0f);
    TileCache cache = TileCache::create(PACK_GRID_CACHE_BUDGET);
    std::atomic<bool> failed{false};
    map_layers::for_row_chunks(h, workers, [&](uint64_t first, uint64_t end) {
        // The memo is local to the chunk and so is not shared between threads, unlike the cache.
        map_layers::TileMemo memo;
        for (uint64_t y = first; y < end; y++) {
            // One failure already fails the grid; stop re-reading a broken page per cell.
            const double theta = ((static_cast<double>(y) + 0.5) / static_cast<double>(h)) * 3.141592653589793;
            for (uint64_t x = 0; x < w; x++) {
                if (failed.load(std::memory_order_relaxed)) return;
                // Cell centres are used, and the angle is measured from +z towards +x as in
                // Terrain::lon_fraction, so a column is found again at its own longitude.
                const double phi = ((static_cast<double>(x) + 0.5) / static_cast<double>(w) - 0.5) * 6.283185307179586;
                const DVec3 dir(std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta));
                auto height = map_layers::sample_height(pack, cache, dir, shape.page_lod, &memo);
                if (height) grid[y * w + x] = *height;
                else failed.store(true, std::memory_order_relaxed);
            }
        }
    });
    if (failed.load()) return fail("VeskPack: не удалось прочитать страницы height-слоя (битый пак?)");
    return grid;
}

}  // namespace terrain

Result<Terrain> Terrain::from_pack(const DVec3& reference, const VeskPack& pack, uint64_t seed,
                                   const TerrainParams& params) {
    const terrain::PackGridShape shape = terrain::pack_grid_shape(pack);
    auto grid = terrain::pack_height_grid(pack, shape, map_layers::default_worker_count());
    if (!grid) return std::unexpected(grid.error());
    TerrainParams pack_params = params;
    // The columns already lie at their true longitudes, so a caller's offset would turn the map.
    pack_params.lon_offset = 0.0;
    return build(reference, std::move(*grid), shape.width, shape.height, seed, pack_params);
}

}  // namespace vesk

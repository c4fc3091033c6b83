#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "map_layers/row_workers.h"
#include "map_layers/sampling.h"
#include "map_pack/pack.h"

namespace vesk::map_layers {

BakeLayout bake_layout(const VeskPack& pack, uint32_t requested_width) {
    const uint8_t color_top = pack.layer_max_lod(LayerKind::Color);
    const uint8_t luma_top = pack.layer_max_lod(LayerKind::Luma);
    const uint8_t top = std::max(color_top, luma_top);
    BakeLayout out;
    if (top < 23) {
        const uint64_t finest = uint64_t(4 * PAGE_SIZE) << top;
        out.width = static_cast<uint32_t>(std::min<uint64_t>(finest, std::max<uint32_t>(requested_width, 2048)));
    }
    out.height = out.width / 2;
    const uint32_t pages_across = std::max<uint32_t>(out.width / 4, PAGE_SIZE) / PAGE_SIZE;
    const uint8_t g = static_cast<uint8_t>(std::bit_width(pages_across) - 1);
    out.color_lod = std::min(color_top, g);
    out.luma_lod = std::min(luma_top, g);
    return out;
}

Result<SurfaceImage> bake_surface(const VeskPack& pack, uint32_t requested_width) {
    const BakeLayout layout = bake_layout(pack, requested_width);
    const uint32_t w = layout.width, h = layout.height;
    const uint8_t color_lod = layout.color_lod, luma_lod = layout.luma_lod;

    TileCache cache = TileCache::create(BAKE_CACHE_BUDGET);
    SurfaceImage image{std::vector<uint8_t>(size_t(w) * h * 4, 0), w, h};
    std::atomic<bool> failed{false};

    for_row_chunks(h, default_worker_count(), [&](uint64_t first, uint64_t end) {
        TileMemo color_memo, luma_memo;
        for (uint64_t y = first; y < end; y++) {
            // One failure already dooms the bake; a broken page would otherwise be re-read
            // and rejected for every pixel it covers.
            const double theta = ((static_cast<double>(y) + 0.5) / h) * 3.141592653589793;
            for (uint32_t x = 0; x < w; x++) {
                if (failed.load(std::memory_order_relaxed)) return;
                const double phi = ((static_cast<double>(x) + 0.5) / w - 0.5) * 6.283185307179586;
                const DVec3 dir(std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta));
                uint8_t* px = image.pixels.data() + (y * w + x) * 4;
                px[3] = 255;
                auto color = tile_at(pack, cache, LayerKind::Color, dir, color_lod, &color_memo);
                auto luma = color ? tile_at(pack, cache, LayerKind::Luma, dir, luma_lod, &luma_memo) : color;
                if (!color || !luma) {
                    failed.store(true, std::memory_order_relaxed);
                    continue;
                }
                auto nearest = [](const TileLookup& at, uint32_t bytes) {
                    auto idx = [](double st) {
                        double r = std::round(st);
                        return r > 0.0 ? static_cast<size_t>(std::min(r, 511.0)) : size_t(0);
                    };
                    return (idx(at.t) * PAGE_SIZE + idx(at.s)) * bytes;
                };
                const uint8_t* rgb = color->page->data() + nearest(*color, 3);
                const float lu = (*luma->page)[nearest(*luma, 1)];
                const float k = lu / 255.0f * 0.9f + 0.55f;
                for (int c = 0; c < 3; c++)
                    px[c] = static_cast<uint8_t>(std::clamp(static_cast<float>(rgb[c]) * k, 0.0f, 255.0f));
            }
        }
    });
    if (failed.load()) return fail("VeskPack: страницы color/luma не читаются (битый пак?)");
    return image;
}

}  // namespace vesk::map_layers

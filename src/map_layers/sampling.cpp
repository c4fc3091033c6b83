#include "map_layers/sampling.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "map_pack/pack.h"

namespace vesk::map_layers {

namespace {

// Faces wider than 2^31 texels cannot be addressed with 32-bit tile keys.
uint8_t addressable_lod(uint8_t lod) { return std::min(lod, MAX_ADDRESSABLE_LOD); }

// Index of the nearest texel: round half away from zero, within [0, 511].
uint32_t nearest_texel(double st) {
    double r = std::round(st);
    if (!(r > 0.0)) return 0;
    return static_cast<uint32_t>(std::min(r, 511.0));
}

uint32_t floor_texel(double st, double hi) {
    double f = std::floor(st);
    if (!(f > 0.0)) return 0;
    return static_cast<uint32_t>(std::min(f, hi));
}

size_t texel_offset(const TileLookup& at, uint32_t bytes_per_texel) {
    return (static_cast<size_t>(nearest_texel(at.t)) * PAGE_SIZE + nearest_texel(at.s)) * bytes_per_texel;
}

}  // namespace

FaceTexel cube_face_texel(const DVec3& d, uint8_t lod) {
    const double ax = std::abs(d.x), ay = std::abs(d.y), az = std::abs(d.z);
    uint8_t face;
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
        ma = ax;
        if (d.x > 0.0) face = 0, sc = -d.z, tc = -d.y;
        else face = 1, sc = d.z, tc = -d.y;
    } else if (ay >= az) {
        ma = ay;
        if (d.y > 0.0) face = 2, sc = d.x, tc = d.z;
        else face = 3, sc = d.x, tc = -d.z;
    } else {
        ma = az;
        if (d.z > 0.0) face = 4, sc = d.x, tc = -d.y;
        else face = 5, sc = -d.x, tc = -d.y;
    }
    const uint64_t n = uint64_t(PAGE_SIZE) << addressable_lod(lod);
    const double nd = static_cast<double>(n);
    auto axis = [&](double c, uint32_t& tile, double& within) {
        double f = nd * ((c / ma + 1.0) * 0.5) - 0.5;
        f = std::clamp(f, 0.0, nd - 1.0);
        if (std::isnan(f)) f = 0.0;
        uint64_t i = std::min(n - 1, static_cast<uint64_t>(f));
        tile = static_cast<uint32_t>(i / PAGE_SIZE);
        within = f - static_cast<double>(PAGE_SIZE) * tile;
    };
    FaceTexel out;
    out.face = face;
    axis(sc, out.x, out.s);
    axis(tc, out.y, out.t);
    return out;
}

Result<TileLookup> tile_at(const VeskPack& pack, TileCache& cache, LayerKind layer, const DVec3& dir, uint8_t lod,
                           TileMemo* memo) {
    const uint8_t layer_byte = static_cast<uint8_t>(layer);
    const int first = addressable_lod(std::min(pack.layer_max_lod(layer), lod));
    for (int l = first; l >= 0; l--) {
        FaceTexel ft = cube_face_texel(dir, static_cast<uint8_t>(l));
        VeskTileKey key{ft.face, layer_byte, static_cast<uint8_t>(l), ft.x, ft.y};
        if (memo && memo->page && memo->key == key) return TileLookup{memo->page, key, ft.s, ft.t};
        SharedPage page = cache.get(key);
        if (!page) {
            if (!pack.pages.contains(key)) continue;
            auto bytes = pack.read_page(key);
            if (!bytes) return std::unexpected(bytes.error());
            page = cache.insert(key, std::move(*bytes));
        }
        // Samplers index a full page; a short one must never reach them.
        if (page->size() != page_length(layer))
            return failf("страница {}: длина {} ≠ ожидаемой {}", to_string(key), page->size(), page_length(layer));
        // Only a page found at the first lod tried may be remembered: below it, the fallback
        // path of a neighbouring sample can differ.
        if (memo && l == first) *memo = TileMemo{key, page};
        return TileLookup{std::move(page), key, ft.s, ft.t};
    }
    FaceTexel root = cube_face_texel(dir, 0);
    VeskTileKey root_key{root.face, layer_byte, 0, root.x, root.y};
    return failf("в паке нет даже корневой страницы слоя {} ({})", debug_name(layer), to_string(root_key));
}

Result<float> sample_height(const VeskPack& pack, TileCache& cache, const DVec3& dir, uint8_t lod, TileMemo* memo) {
    auto at = tile_at(pack, cache, LayerKind::Height, dir, lod, memo);
    if (!at) return std::unexpected(at.error());
    const uint32_t c0 = floor_texel(at->s, 511.0), r0 = floor_texel(at->t, 511.0);
    const uint32_t c1 = floor_texel(at->s, 510.0) + 1, r1 = floor_texel(at->t, 510.0) + 1;
    const float fx = static_cast<float>(std::min(std::max(at->s - c0, 0.0), 1.0));
    const float fy = static_cast<float>(std::min(std::max(at->t - r0, 0.0), 1.0));
    const uint8_t* p = at->page->data();
    auto code = [&](uint32_t row, uint32_t col) {
        size_t o = (static_cast<size_t>(row) * PAGE_SIZE + col) * 2;
        return static_cast<float>(uint16_t(p[o] | p[o + 1] << 8)) / 65535.0f;
    };
    const float a = code(r0, c0), b = code(r0, c1), c = code(r1, c0), d = code(r1, c1);
    const float w = (d * fx) * fy + (c * (1.0f - fx) * fy + (b * fx * (1.0f - fy) + a * (1.0f - fx) * (1.0f - fy)));
    return (pack.max_m - pack.min_m) * w + pack.min_m;
}

Result<MaskSample> sample_masks(const VeskPack& pack, TileCache& cache, const DVec3& dir, uint8_t lod) {
    auto at = tile_at(pack, cache, LayerKind::Masks, dir, lod);
    if (!at) return std::unexpected(at.error());
    const uint8_t* px = at->page->data() + texel_offset(*at, 4);
    return MaskSample{px[0] / 255.0f, px[1] / 255.0f, px[2], px[3] / 255.0f};
}

float bare_weight(float mask_r, float mask_g) {
    return std::clamp((1.0f + (-1.5f * mask_r)) + (-0.4f * mask_g), 0.0f, 1.0f);
}

Result<GroundSample> sample_ground(const VeskPack& pack, TileCache& cache, const DVec3& dir, uint8_t lod) {
    GroundSample out;
    auto height = sample_height(pack, cache, dir, lod);
    if (!height) return std::unexpected(height.error());
    out.height_m = *height;
    auto luma = tile_at(pack, cache, LayerKind::Luma, dir, lod);
    if (!luma) return std::unexpected(luma.error());
    out.luma = (*luma->page)[texel_offset(*luma, 1)] / 255.0f;
    auto masks = tile_at(pack, cache, LayerKind::Masks, dir, lod);
    if (!masks) return std::unexpected(masks.error());
    const uint8_t* px = masks->page->data() + texel_offset(*masks, 4);
    out.mask_r = px[0] / 255.0f;
    out.mask_g = px[1] / 255.0f;
    out.mask_a = px[3] / 255.0f;
    out.class_id = px[2];
    out.bare = bare_weight(out.mask_r, out.mask_g);
    return out;
}

Result<float> seam_error(const VeskPack& pack) {
    TileCache cache = TileCache::create(SEAM_CACHE_BUDGET);
    const uint8_t g = addressable_lod(pack.layer_max_lod(LayerKind::Height));
    const double h = (1.5707963267948966 / (512.0 * std::ldexp(1.0, g))) * 0.5;
    constexpr int PAIRS[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    float worst = 0.0f;
    for (const auto& pair : PAIRS) {
        const int j = pair[0], k = pair[1], third = 3 - j - k;
        for (double u : {-1.0, 1.0}) {
            for (double v : {-1.0, 1.0}) {
                for (int i = 0; i < 32; i++) {
                    DVec3 p(0.0);
                    p[j] = u;
                    p[k] = v;
                    p[third] = static_cast<double>(i) * 1.88 / 31.0 - 0.94;
                    DVec3 n = normalize(p);
                    DVec3 ej(0.0), ek(0.0);
                    ej[j] = 1.0;
                    ek[k] = 1.0;
                    auto h1 = sample_height(pack, cache, normalize(n + h * u * ej), g);
                    if (!h1) return std::unexpected(h1.error());
                    auto h2 = sample_height(pack, cache, normalize(n + h * v * ek), g);
                    if (!h2) return std::unexpected(h2.error());
                    worst = nmax(worst, std::abs(*h1 - *h2));
                }
            }
        }
    }
    return worst;
}

}  // namespace vesk::map_layers

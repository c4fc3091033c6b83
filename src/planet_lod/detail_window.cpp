/*
 * Resamples cube-face map tiles into a longitude / latitude image around a direction.
 * `detail_layout` first fixes the scale, rectangle and tile levels; `build_detail_window` then
 * fills rows in parallel bands, multiplying colour by a luminance factor and storing a
 * mask-derived alpha, and `rounded_mips` adds the smaller levels. The bands share the pack, the
 * cache and the image, but each writes only its own rows.
 */
#include "planet_lod/detail_window.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

#include "map_layers/sampling.h"
#include "planet_lod/low_priority.h"
#include "map_pack/pack.h"

namespace vesk::planet_lod {
namespace {

constexpr uint8_t FALLBACK_RGB[3] = {120, 90, 70};
// Equals the factor a luminance byte of 128 gives: 128 / 255 * 0.9 + 0.55.
constexpr float FALLBACK_LUMA_FACTOR = 1.0017648f;
constexpr uint32_t ALPHA_COLUMN_STEP = 8;

// fmod keeps the sign of its input, so -0.25 needs the added 1 to become 0.75.
double frac(double x) {
    double r = std::fmod(x, 1.0);
    if (r < 0.0) r += 1.0;
    return r;
}

size_t nearest_index(const map_layers::TileLookup& at, uint32_t bytes) {
    auto idx = [](double st) {
        const double r = std::round(st);
        // Clamping comes before the cast, since converting a negative double to size_t is
        // undefined. NaN fails the comparison and gives 0.
        return r > 0.0 ? static_cast<size_t>(std::min(r, static_cast<double>(PAGE_SIZE - 1))) : size_t{0};
    };
    return (idx(at.t) * PAGE_SIZE + idx(at.s)) * bytes;
}

unsigned band_count() {
    const unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return hw == 0 ? 4u : std::min(hw, 6u);
}

}  // namespace

uint8_t level_for_scale(double m) {
    const double e_real = FACE_EDGE_M / m;
    // A tiny or zero scale would overflow the integer conversion, so it saturates. At 1000 m per
    // texel e is 5324, `need` is 10 and bit_width(9) gives level 4, as 16 ≥ 10 while 8 is not.
    const uint64_t e = e_real >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(std::max(e_real, 0.0));
    if (e < 1024) return 0;
    const uint64_t need = e / 512;
    return static_cast<uint8_t>(std::bit_width(need - 1));  // smallest l with 2^l ≥ need
}

DetailLayout detail_layout(const std::array<uint8_t, LAYER_COUNT>& max_lod, const DVec3& d, double q) {
    const uint8_t top = std::max(max_lod[static_cast<size_t>(LayerKind::Color)],
                                 max_lod[static_cast<size_t>(LayerKind::Luma)]);
    // Metres per texel at the deepest level present, with 512-texel tiles. A finer request is
    // raised to this, as no tile holds more detail; with `top` 7 it is about 81.2 m.
    const double finest = FACE_EDGE_M / (512.0 * std::ldexp(1.0, top));
    const double m = q > finest ? q : finest;
    const double y = std::clamp(d.y, -1.0, 1.0);
    const double c = std::cos(std::asin(y));
    const double u = frac(std::atan2(d.x, d.z) / 6.283185307179586 + 0.5);
    const double w = std::clamp(std::acos(y) / 3.141592653589793, 0.0, 1.0);
    const double span = DETAIL_EDGE * m;
    DetailLayout out;
    out.metres_per_texel = m;
    // Circles of latitude shrink towards the poles, so the same metres cover more longitude; the
    // floor of 0.17, reached near 80 degrees, bounds that growth. At 81.2 m on the equator the
    // spans are about 0.0078 in u and 0.0156 in v.
    const double u_span = std::min(span / (std::max(c, 0.17) * EQUATOR_M), MAX_SPAN);
    const double v_span = std::min(span / POLE_TO_POLE_M, MAX_SPAN);
    out.u_span = static_cast<float>(u_span);
    out.v_span = static_cast<float>(v_span);
    // Longitude wraps, so the left edge may lie across the seam. Latitude does not, so v is
    // clamped and a window near a pole slides inward, leaving `d` off its centre.
    out.u_min = static_cast<float>(frac(u - 0.5 * u_span));
    out.v_min = static_cast<float>(std::min(1.0 - v_span, std::max(0.0, w - 0.5 * v_span)));
    const uint8_t l = level_for_scale(m);
    out.color_lod = std::min(max_lod[static_cast<size_t>(LayerKind::Color)], l);
    out.luma_lod = std::min(max_lod[static_cast<size_t>(LayerKind::Luma)], l);
    out.mask_lod = std::min<uint8_t>(max_lod[static_cast<size_t>(LayerKind::Masks)], 2);
    return out;
}

// Outside the polar zone, classes 2, 8 and 20 give 128, class 17 gives 255, and 5, 12 and 30 give
// 0. Exactly 75 degrees is not yet polar.
uint8_t detail_alpha(uint8_t d, double lat) {
    const bool polar = lat > 75.0;
    if (d == 0) return polar ? 255 : 0;
    if (d >= 16 && d <= 18) return 255;
    if (polar) return 255;
    if (d <= 3) return 128;
    if (d <= 6) return 0;
    if (d <= 9) return 128;
    if (d <= 15) return 0;
    if (d >= 19 && d <= 21) return 128;
    return 0;
}

DetailWindow build_detail_window(const VeskPack& pack, TileCache& cache, const DVec3& d, double q) {
    const DetailLayout lay = detail_layout(pack.max_lod, d, q);
    std::vector<uint8_t> image(size_t{DETAIL_EDGE} * DETAIL_EDGE * 4, 0);
    const unsigned bands = band_count();
    // Rounded up so the bands cover every row: 6 bands take 342 rows each, the last one 338.
    const uint32_t rows_per_band = (DETAIL_EDGE + bands - 1) / bands;
    auto band = [&](uint32_t first, uint32_t end) {
        lower_thread_priority();
        // Each band has its own memos, so threads do not share them.
        map_layers::TileMemo color_memo, luma_memo;
        for (uint32_t j = first; j < end; ++j) {
            const double e = (j + 0.5) * lay.v_span / DETAIL_EDGE + lay.v_min;
            const double theta = e * 3.141592653589793;
            const double abs_lat = std::abs(90.0 - 180.0 * e);
            uint8_t alpha = 0;
            for (uint32_t i = 0; i < DETAIL_EDGE; ++i) {
                const double u = frac((i + 0.5) * lay.u_span / DETAIL_EDGE + lay.u_min);
                const double phi = (u - 0.5) * 6.283185307179586;
                // Inverse of the mapping in `detail_layout`: u = 0.5 looks along +z, and theta is
                // measured from the north pole at +y.
                const DVec3 dir(std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta));
                uint8_t rgb[3] = {FALLBACK_RGB[0], FALLBACK_RGB[1], FALLBACK_RGB[2]};
                if (auto c = map_layers::tile_at(pack, cache, LayerKind::Color, dir, lay.color_lod, &color_memo))
                    std::copy_n(c->page->data() + nearest_index(*c, 3), 3, rgb);
                float k = FALLBACK_LUMA_FACTOR;
                if (auto l = map_layers::tile_at(pack, cache, LayerKind::Luma, dir, lay.luma_lod, &luma_memo))
                    k = static_cast<float>((*l->page)[nearest_index(*l, 1)]) / 255.0f * 0.9f + 0.55f;
                // The mask is read at every eighth column and held between; column 0 always reads
                // it, so no alpha carries over from the row above.
                if (i % ALPHA_COLUMN_STEP == 0) {
                    uint8_t cls = 0;
                    if (auto m = map_layers::tile_at(pack, cache, LayerKind::Masks, dir, lay.mask_lod))
                        cls = (*m->page)[nearest_index(*m, 4) + 2];
                    alpha = detail_alpha(cls, abs_lat);
                }
                uint8_t* px = &image[(size_t{j} * DETAIL_EDGE + i) * 4];
                // The factor reaches 1.45, so 200 could become 290 and would not fit a byte
                // without the clamp.
                for (int ch = 0; ch < 3; ++ch)
                    px[ch] = static_cast<uint8_t>(std::clamp(static_cast<float>(rgb[ch]) * k, 0.0f, 255.0f));
                px[3] = alpha;
            }
        }
    };
    std::vector<std::jthread> threads;
    for (uint32_t first = 0; first < DETAIL_EDGE; first += rows_per_band)
        threads.emplace_back(band, first, std::min(first + rows_per_band, DETAIL_EDGE));
    // Destroying the jthreads joins them; the image must not be moved out before all bands finish.
    threads.clear();

    DetailWindow out;
    out.mips = rounded_mips(std::move(image), DETAIL_EDGE, 4);
    out.metres_per_texel = lay.metres_per_texel;
    out.centre = d;
    out.u_min = lay.u_min;
    out.v_min = lay.v_min;
    out.u_span = lay.u_span;
    out.v_span = lay.v_span;
    return out;
}

// Expects edge * edge * channels bytes and a power-of-two edge, as an odd one would drop its last
// row and column. Edge 2048 yields 12 levels, down to one texel.
std::vector<std::vector<uint8_t>> rounded_mips(std::vector<uint8_t> level0, uint32_t edge, uint32_t channels) {
    std::vector<std::vector<uint8_t>> out;
    out.push_back(std::move(level0));
    while (edge > 1) {
        const uint32_t next = edge / 2;
        const std::vector<uint8_t>& src = out.back();
        std::vector<uint8_t> dst(size_t{next} * next * channels);
        for (uint32_t y = 0; y < next; ++y)
            for (uint32_t x = 0; x < next; ++x)
                for (uint32_t c = 0; c < channels; ++c) {
                    auto at = [&](uint32_t sx, uint32_t sy) { return uint32_t{src[(size_t{sy} * edge + sx) * channels + c]}; };
                    const uint32_t sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                         at(2 * x + 1, 2 * y + 1);
                    // Adding 2 rounds to nearest: 1, 2, 2, 2 sums to 7 and gives 2, where plain
                    // truncation would give 1.
                    dst[(size_t{y} * next + x) * channels + c] = static_cast<uint8_t>((sum + 2) >> 2);
                }
        out.push_back(std::move(dst));
        edge = next;
    }
    return out;
}

std::vector<std::vector<uint8_t>> box_mips_r8(std::vector<uint8_t> patch) {
    return rounded_mips(std::move(patch), PAGE_SIZE, 1);
}

}  // namespace vesk::planet_lod

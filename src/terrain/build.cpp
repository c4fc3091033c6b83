/*
 * Turns a raw equirectangular height grid into a finished terrain and picks out its extreme
 * points. Building blurs a copy of the grid into a broad trend, scales trend and remainder by
 * separate factors, and then limits the slopes. The half-size levels are averaged from that shaped
 * grid, and the height at the reference direction is sampled last, once the fields that sampling
 * reads are set. Columns wrap around the planet in the filters, while rows stop at the poles.
 */
#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "terrain/terrain.h"
#include "geo/sphere.h"

namespace vesk {

namespace {

constexpr double EQUATOR_M = 21296856.59868521;   // 2π·R
constexpr double MERIDIAN_M = 10648428.299342604;  // π·R

// The % operator keeps the sign of c, so negative remainders are shifted up: with w = 8, column -1
// becomes 7 and column 9 becomes 1.
uint64_t wrap_col(int64_t c, uint64_t w) {
    int64_t wi = static_cast<int64_t>(w);
    int64_t m = c % wi;
    return static_cast<uint64_t>(m < 0 ? m + wi : m);
}

uint64_t clamp_row(int64_t r, uint64_t h) {
    return static_cast<uint64_t>(std::clamp<int64_t>(r, 0, static_cast<int64_t>(h) - 1));
}

// One pass of the trend filter: horizontal box (longitude wraps) into scratch, then a
// vertical box (rows clamp at the poles) back into work. Sliding sums keep the cost
// independent of the radius.
void box_pass(std::vector<float>& work, std::vector<float>& scratch, uint64_t w, uint64_t h, uint64_t r) {
    const float k = 1.0f / static_cast<float>(2 * r + 1);
    const int64_t ri = static_cast<int64_t>(r);
    for (uint64_t y = 0; y < h; y++) {
        const float* in = work.data() + y * w;
        float* out = scratch.data() + y * w;
        float s = 0.0f;
        // The first window is centred on column 0, so half of it comes from the far end of the
        // row.
        for (int64_t c = -ri; c <= ri; c++) s += in[wrap_col(c, w)];
        for (uint64_t j = 0; j < w; j++) {
            out[j] = k * s;
            int64_t ji = static_cast<int64_t>(j);
            // Prepares the window for centre j + 1: with r = 1 and j = 0, columns -1, 0, 1 become
            // 0, 1, 2 by adding column 2 and dropping column -1.
            s += in[wrap_col(ji + ri + 1, w)] - in[wrap_col(ji - ri, w)];
        }
    }
    for (uint64_t x = 0; x < w; x++) {
        // Reads come from scratch, so rows of work that are already overwritten do not feed back
        // into the sum.
        auto in = [&](int64_t row) { return scratch[clamp_row(row, h) * w + x]; };
        float s = 0.0f;
        for (int64_t row = -ri; row <= ri; row++) s += in(row);
        for (uint64_t i = 0; i < h; i++) {
            work[i * w + x] = k * s;
            int64_t ii = static_cast<int64_t>(i);
            s += in(ii + ri + 1) - in(ii - ri);
        }
    }
}

// Moves both ends of a pair toward each other until their difference is within limit.
inline void relax_pair(float& a, float& b, float limit) {
    float d = b - a;
    float e = std::abs(d) - limit;
    if (e > 0.0f) {
        // Half of the excess goes to either end, which keeps the pair's sum: a = 0, b = 10, limit
        // 4 gives an excess of 6, so a = 3 and b = 7.
        float t = (d > 0.0f ? 1.0f : -1.0f) * e * 0.5f;
        a = a + t;
        b = b - t;
    }
}

void limit_slopes(std::vector<float>& g, uint64_t w, uint64_t h, double slope_max_deg, double m) {
    const float grad = static_cast<float>(std::tan(slope_max_deg * RAD_PER_DEG));
    const float dv = static_cast<float>(MERIDIAN_M / static_cast<double>(h)) * grad;
    std::vector<float> dh(h);
    for (uint64_t i = 0; i < h; i++) {
        // Columns narrow with the cosine of the row centre's latitude, so the height step allowed
        // between them shrinks too. The 0.001 floor keeps that step from vanishing near the poles:
        // with h = 4096 the first row's cosine is about 0.0004.
        double lat_cos = std::cos((0.5 - (static_cast<double>(i) + 0.5) / static_cast<double>(h)) * 3.141592653589793);
        dh[i] = static_cast<float>(std::max(lat_cos, 0.001) * (static_cast<double>(grad) * m));
    }
    // Relaxing one pair can push its neighbours past the limit again, so the sweeps repeat. The
    // fixed count bounds the cost and makes the limit approximate.
    for (int pass = 0; pass < 24; pass++) {
        for (uint64_t i = 0; i + 1 < h; i++)
            for (uint64_t c = 0; c < w; c++) relax_pair(g[i * w + c], g[(i + 1) * w + c], dv);
        for (uint64_t i = 0; i < h; i++) {
            float* row = g.data() + i * w;
            // c runs up to w so that the last pair joins column w - 1 to column 0; stopping
            // earlier would leave a cliff possible at the seam.
            for (uint64_t c = 1; c <= w; c++) relax_pair(row[c - 1], row[c == w ? 0 : c], dh[i]);
        }
    }
}

std::vector<TerrainLevel> build_levels(const std::vector<float>& g, uint64_t w, uint64_t h) {
    std::vector<TerrainLevel> levels;
    const std::vector<float>* src = &g;
    uint64_t sw = w, sh = h;
    // Halving goes on while both sides are at least 9: a 2048 × 1024 grid gives seven levels, from
    // 1024 × 512 down to 16 × 8. The full grid is not among them, so index 0 is already half size.
    while (sw >= 9 && sh >= 9) {
        TerrainLevel next{{}, sw / 2, sh / 2};
        next.data.resize(next.width * next.height);
        for (uint64_t i = 0; i < next.height; i++) {
            uint64_t r0 = std::min(2 * i, sh - 1), r1 = std::min(2 * i + 1, sh - 1);
            for (uint64_t j = 0; j < next.width; j++) {
                const auto& v = *src;
                float sum = v[r0 * sw + 2 * j] + v[r0 * sw + 2 * j + 1] + v[r1 * sw + 2 * j] + v[r1 * sw + 2 * j + 1];
                next.data[i * next.width + j] = 0.25f * sum;
            }
        }
        levels.push_back(std::move(next));
        // The pointer has to be taken again after each push_back, because growing the vector may
        // move the level it pointed to.
        src = &levels.back().data;
        sw = levels.back().width;
        sh = levels.back().height;
    }
    return levels;
}

}  // namespace

namespace terrain {

uint64_t trend_radius(double trend_km, uint64_t width) {
    // Converts kilometres to a radius in equatorial columns: at width 2048 a column is about 10399
    // m, so 100 km gives 9.6, rounded to 10. The minimum of 1 keeps the blur from becoming a plain
    // copy.
    double m = EQUATOR_M / static_cast<double>(width);
    uint64_t r = sat_cast<uint64_t>(std::round(trend_km * 1000.0 / m));
    return std::max<uint64_t>(r, 1);
}

}  // namespace terrain

Terrain Terrain::build(const DVec3& reference, std::vector<float> raw, uint64_t width, uint64_t height,
                       uint64_t seed, const TerrainParams& params) {
    VESK_ASSERT(width >= 1 && height >= 1 && raw.size() == width * height, "terrain grid size mismatch");
    const uint64_t w = width, h = height;
    const double m = EQUATOR_M / static_cast<double>(w);
    const bool blurrable = w >= 3 && h >= 3;

    // Grids too small to blur keep the trend equal to raw, so the remainder below is zero and the
    // heights are scaled by ve_low alone.
    std::vector<float> trend = raw;
    if (blurrable) {
        // A box wider than the grid already averages everything it can reach; capping the
        // radius keeps an absurd trend_km from spinning through billions of wrapped columns.
        uint64_t r = std::min(terrain::trend_radius(params.trend_km, w), std::max(w, h));
        std::vector<float> scratch(w * h);
        box_pass(trend, scratch, w, h, r);
        box_pass(trend, scratch, w, h, r);
    }

    std::vector<float> shaped(w * h);
    for (uint64_t i = 0; i < w * h; i++) {
        double r = raw[i], t = trend[i];
        // Local relief and broad trend are scaled apart: raw 1500 over trend 1000 with ve = 3 and
        // ve_low = 0.5 gives 500 · 3 + 1000 · 0.5 = 2000.
        shaped[i] = static_cast<float>((r - t) * params.ve + t * params.ve_low);
    }
    // Releases the trend's memory before the levels are allocated.
    trend.clear();
    trend.shrink_to_fit();

    if (params.slope_max_deg < 89.0 && blurrable) limit_slopes(shaped, w, h, params.slope_max_deg, m);

    Terrain out;
    // Must run before the grid is moved out of shaped on the next line.
    out.levels = build_levels(shaped, w, h);
    out.grid = std::move(shaped);
    out.width = w;
    out.height = h;
    out.metres_per_column = m;
    out.seed = seed;
    // fmod keeps the sign, so a negative offset is brought into the 0 to 1 turn: -0.25 becomes
    // 0.75.
    double lo = std::fmod(params.lon_offset, 1.0);
    out.lon_offset = lo < 0.0 ? lo + 1.0 : lo;
    out.flat = false;
    out.flat_height = 0.0;
    DVec3 ref = normalize(reference);
    // Sampling reads grid, width, height and lon_offset, so it comes after they are set.
    // Subtracting this value later makes grid heights relative to the reference point.
    out.base_height = out.sample_level(0, out.lon_fraction(ref), terrain::colat_fraction(ref));
    return out;
}

std::vector<Landmark> Terrain::landmarks(const Terrain& t) {
    if (t.flat || t.width < 3 || t.height < 3) return {};
    const uint64_t w = t.width, h = t.height;
    const auto& g = t.grid;
    // Skips 20° at either pole; the bounds 1 and h - 1 also keep the row above and the row below
    // inside the grid for the differences. With h = 180 this scans rows 20 to 159.
    uint64_t y0 = std::max<uint64_t>(1, 20 * h / 180);
    uint64_t y1 = std::min<uint64_t>(h - 1, 160 * h / 180);
    const float dy = 2.0f * static_cast<float>(MERIDIAN_M / static_cast<double>(h));
    const float dx = 2.0f * static_cast<float>(EQUATOR_M / static_cast<double>(w));

    float highest = -3.4028235e38f, deepest = 3.4028235e38f, steepest = 0.0f;
    uint64_t hx = 1, hy = 1, dxl = 1, dyl = 1, sx = 1, sy = 1;
    for (uint64_t y = y0; y < y1; y++) {
        for (uint64_t x = 1; x + 1 < w; x++) {
            float z = g[y * w + x];
            float gy = (g[(y + 1) * w + x] - g[(y - 1) * w + x]) / dy;
            float gx = (g[y * w + x + 1] - g[y * w + x - 1]) / dx;
            float s2 = gx * gx + gy * gy;
            if (z > highest) highest = z, hx = x, hy = y;
            if (z < deepest) deepest = z, dxl = x, dyl = y;
            // Squared slopes are compared and the root is taken once at the end. The strict
            // comparisons keep the first cell found among equals.
            if (s2 > steepest) steepest = s2, sx = x, sy = y;
        }
    }
    auto at = [&](uint64_t x, uint64_t y, double value, const char* name) {
        double lon = (static_cast<double>(x) / static_cast<double>(w - 1) - 0.5) * 360.0;
        double lat = (0.5 - static_cast<double>(y) / static_cast<double>(h - 1)) * 180.0;
        return Landmark{lon, lat, value, name};
    };
    return {at(hx, hy, highest, "высочайшая"), at(dxl, dyl, deepest, "глубочайшая"),
            at(sx, sy, static_cast<double>(std::sqrt(steepest)), "резкий-склон(tan)")};
}

}  // namespace vesk

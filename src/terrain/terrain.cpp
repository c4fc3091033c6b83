/*
 * Answers height queries for a direction from the planet centre. The direction becomes a longitude
 * and a colatitude fraction, a 4 × 4 neighbourhood of the chosen level is filtered with a cubic
 * kernel, and height_at subtracts the reference height and adds detail noise. Flat terrain skips
 * this and returns its constant.
 */
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"

namespace vesk {

namespace {

// Mitchell–Netravali kernel, B = C = 1/3.
double mitchell_weight(double x) {
    // Expects x ≥ 0; callers pass absolute distances, as the polynomials are not symmetric.
    if (x < 1.0) return (7.0 * x * x * x - 12.0 * x * x + 5.333333333333333) / 6.0;
    if (x < 2.0) return (-20.0 * x + (12.0 * x * x - 2.3333333333333335 * x * x * x) + 10.666666666666666) / 6.0;
    return 0.0;  // also NaN
}

double frac_turn(double x) {
    double r = std::fmod(x, 1.0);
    if (r < 0.0) r += 1.0;
    return r;
}

}  // namespace

Terrain Terrain::flat_terrain() { return Terrain{}; }

double Terrain::lon_fraction(const DVec3& dir) const {
    // The +z direction gives 0.5 before the offset, the middle of the grid.
    return frac_turn(std::atan2(dir.x, dir.z) / 6.283185307179586 + 0.5 + lon_offset);
}

double Terrain::sample_level(uint64_t lod, double u, double v) const {
    const float* data = grid.data();
    uint64_t w = width;
    uint64_t h = height;
    if (lod != 0 && !levels.empty()) {
        // Lod 1 is levels[0]; larger values than there are levels use the coarsest one, and
        // without levels the full grid is read.
        const TerrainLevel& level = levels[std::min<uint64_t>(lod, levels.size()) - 1];
        data = level.data.data();
        w = level.width;
        h = level.height;
    }
    // Columns are sampled at their centres, so u = 0.5 / w hits column 0 exactly, while rows
    // spread v = 0 to 1 from the first row to the last.
    double fx = static_cast<double>(w) * u - 0.5;
    int64_t ix = sat_cast<int64_t>(std::floor(fx));
    double tx = fx - static_cast<double>(ix);
    double fy = static_cast<double>(h - 1) * v;
    int64_t iy = sat_cast<int64_t>(std::floor(fy));
    double ty = fy - static_cast<double>(iy);

    const int64_t wi = static_cast<int64_t>(w);
    const int64_t hmax = static_cast<int64_t>(h) - 1;
    uint64_t cols[4];
    for (int k = 0; k < 4; k++) {
        // Wrapping add avoids overflow for saturated indices.
        int64_t c = static_cast<int64_t>(static_cast<uint64_t>(ix) + static_cast<uint64_t>(k - 1));
        int64_t m = c % wi;
        if (m < 0) m += wi;
        cols[k] = static_cast<uint64_t>(m);
    }
    double rows[4];
    for (int k = 0; k < 4; k++) {
        int64_t r = static_cast<int64_t>(static_cast<uint64_t>(iy) + static_cast<uint64_t>(k - 1));
        // Rows beyond a pole repeat the edge row, whereas columns wrap.
        r = std::clamp<int64_t>(r, 0, hmax);
        const float* row = data + static_cast<uint64_t>(r) * w;
        rows[k] = terrain::mitchell_cubic(row[cols[0]], row[cols[1]], row[cols[2]], row[cols[3]], tx);
    }
    return terrain::mitchell_cubic(rows[0], rows[1], rows[2], rows[3], ty);
}

double Terrain::grid_height(const DVec3& dir) const {
    return sample_level(0, lon_fraction(dir), terrain::colat_fraction(dir));
}

double Terrain::height_at(const DVec3& dir) const {
    if (flat) return flat_height;
    return grid_height(dir) - base_height + terrain::detail_noise(seed, dir);
}

namespace terrain {

double colat_fraction(const DVec3& dir) {
    // Rounding can leave dir.y slightly beyond ±1, where acos would return NaN.
    return std::clamp(std::acos(std::clamp(dir.y, -1.0, 1.0)) / 3.141592653589793, 0.0, 1.0);
}

double mitchell_cubic(double a, double b, double c, double d, double t) {
    double w0 = mitchell_weight(std::abs(t + 1.0));
    double w1 = mitchell_weight(std::abs(t));
    double w2 = mitchell_weight(std::abs(1.0 - t));
    double w3 = mitchell_weight(std::abs(2.0 - t));
    // The kernel smooths even on a grid point: t = 0 gives weights 1/18, 8/9, 1/18 and 0. Dividing
    // by their sum removes rounding error from the total weight.
    return (a * w0 + b * w1 + c * w2 + d * w3) / (w0 + w1 + w2 + w3);
}

}  // namespace terrain
}  // namespace vesk

/*
 * Recovers a height grid from a colour-coded elevation image. Each pixel is matched to the nearest
 * point on the polyline that the ramp's stops form in RGB space, and the position along that
 * segment gives the elevation. The grid is then smoothed twice and handed to the common terrain
 * build, which applies the scaling and slope limits.
 */
#include <algorithm>
#include <array>
#include <limits>

#include "terrain/terrain.h"

namespace vesk {

namespace {

struct RampStop {
    float elevation;
    float r, g, b;
};

constexpr std::array<RampStop, 9> RAMP{{
    {-8000.0f, 0.05f, 0.05f, 0.35f},
    {-4500.0f, 0.05f, 0.15f, 0.85f},
    {-2200.0f, 0.05f, 0.65f, 0.95f},
    {-700.0f, 0.10f, 0.80f, 0.55f},
    {200.0f, 0.35f, 0.80f, 0.20f},
    {1800.0f, 0.88f, 0.88f, 0.12f},
    {4500.0f, 0.95f, 0.50f, 0.05f},
    {8000.0f, 0.80f, 0.12f, 0.05f},
    {20000.0f, 0.97f, 0.97f, 0.97f},
}};

// |d|² + 0.000001 of each segment, as the ramp's original build rounded them.
constexpr std::array<float, 8> SEGMENT_DIVISOR{0.260001f,   0.26000097f, 0.18500099f, 0.18500102f,
                                               0.29370096f, 0.15420099f, 0.16690099f, 1.597801f};

float ramp_elevation(float cr, float cg, float cb) {
    float best_q = std::numeric_limits<float>::max();
    float best = 0.0f;
    for (size_t k = 0; k + 1 < RAMP.size(); k++) {
        const RampStop& a = RAMP[k];
        const RampStop& b = RAMP[k + 1];
        float dr = b.r - a.r, dg = b.g - a.g, db = b.b - a.b;
        // Projects the colour onto the segment. For (0.615, 0.84, 0.16), midway between the 200
        // and 1800 stops, t is about 0.5 and the elevation about 1000.
        float t = ((cr - a.r) * dr + (cg - a.g) * dg + (cb - a.b) * db) / SEGMENT_DIVISOR[k];
        // Clamping keeps the match on the segment, so no elevation leaves the range -8000 to
        // 20000.
        t = std::clamp(t, 0.0f, 1.0f);
        float er = cr - (a.r + t * dr), eg = cg - (a.g + t * dg), eb = cb - (a.b + t * db);
        float q = er * er + eg * eg + eb * eb;
        if (q < best_q) {
            best_q = q;
            best = a.elevation + t * (b.elevation - a.elevation);
        }
    }
    return best;
}

// 3 × 3 box with edges clamped; grids under 3 in either dimension pass unchanged.
std::vector<float> box3(const std::vector<float>& in, uint64_t w, uint64_t h) {
    if (w < 3 || h < 3) return in;
    std::vector<float> out(in.size());
    for (uint64_t y = 0; y < h; y++) {
        for (uint64_t x = 0; x < w; x++) {
            float s = 0.0f;
            for (int64_t dy = -1; dy <= 1; dy++) {
                // A clamped neighbour repeats the edge cell, so the divisor stays 9; a corner cell
                // counts four times in its own average. Columns do not wrap here, unlike in the
                // trend filter.
                int64_t yy = std::clamp<int64_t>(static_cast<int64_t>(y) + dy, 0, static_cast<int64_t>(h) - 1);
                for (int64_t dx = -1; dx <= 1; dx++) {
                    int64_t xx = std::clamp<int64_t>(static_cast<int64_t>(x) + dx, 0, static_cast<int64_t>(w) - 1);
                    s += in[static_cast<uint64_t>(yy) * w + static_cast<uint64_t>(xx)];
                }
            }
            out[y * w + x] = s / 9.0f;
        }
    }
    return out;
}

}  // namespace

Terrain Terrain::from_color_image(const DVec3& reference, const std::vector<uint8_t>& rgb, uint64_t width,
                                  uint64_t height, uint64_t seed, const TerrainParams& params) {
    // A longer buffer is accepted; pixels are read as tightly packed RGB triples from the start.
    VESK_ASSERT(rgb.size() >= 3 * width * height, "colour image shorter than its size");
    std::vector<float> grid(width * height);
    for (uint64_t i = 0; i < width * height; i++) {
        grid[i] = ramp_elevation(static_cast<float>(rgb[3 * i]) / 255.0f, static_cast<float>(rgb[3 * i + 1]) / 255.0f,
                                 static_cast<float>(rgb[3 * i + 2]) / 255.0f);
    }
    // Two passes weight the neighbours 1, 2, 3, 2, 1 along either axis away from the edges, softer
    // than a single box.
    grid = box3(box3(grid, width, height), width, height);
    return build(normalize(reference), std::move(grid), width, height, seed, params);
}

}  // namespace vesk

/*
 * Builds a tiling noise image and its mip chain on the CPU. noise_lut_levels blends six lattice
 * layers from lut_layer into the four channels of level 0, then averages each further level from
 * the one before it. Values come from lut_cell_value's hash of cell and seed, so each run gives
 * the same bytes.
 */
#include "globe/noise_lut.h"

#include <algorithm>
#include <cmath>

namespace vesk::globe {
namespace {

struct Layer {
    uint32_t period;
    uint64_t seed;
};

constexpr Layer L24{24, 0x93d69b7256e288e1ull};
constexpr Layer L12{12, 0xb4768e8228b7c527ull};
constexpr Layer L16{16, 0xf5b674a1cc623db3ull};
constexpr Layer L32{32, 0x0c0cdc536a99b7acull};
constexpr Layer L7{7, 0xeb6ce94398c47b66ull};
constexpr Layer L3{3, 0xd5168191fa8d016dull};

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

}  // namespace

double lut_cell_value(uint64_t cx, uint64_t cy, uint64_t seed) {
    uint64_t h = ((cx * 0x9e3779b97f4a7c15ull) ^ seed) ^ (cy * 0xc2b2ae3d27d4eb4full);
    // The shift by 40 keeps the top 24 bits, so dividing by 2^24 gives at most 16777215/16777216,
    // never 1.
    uint64_t mixed = ((h ^ (h >> 33)) * 0xff51afd7ed558ccdull) >> 40;
    return double(mixed) * (1.0 / 16777216.0);
}

float lut_layer(float x, float y, uint32_t period, uint64_t seed) {
    const float px = x * float(period), py = y * float(period);
    const float fx = px - std::floor(px), fy = py - std::floor(py);
    // x and y must not be negative, since the floor is cast to an unsigned type. The modulo joins
    // the tile's edges: with period 3, cell 2 has cell 0 as its neighbour.
    const uint64_t cx = uint64_t(std::floor(px)) % period, cy = uint64_t(std::floor(py)) % period;
    const uint64_t nx = (cx + 1) % period, ny = (cy + 1) % period;
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    auto v = [&](uint64_t a, uint64_t b) { return float(lut_cell_value(a, b, seed)); };
    const float top = v(cx, cy) + (v(nx, cy) - v(cx, cy)) * sx;
    const float bottom = v(cx, ny) + (v(nx, ny) - v(cx, ny)) * sx;
    return top + (bottom - top) * sy;
}

std::vector<std::vector<uint8_t>> noise_lut_levels() {
    std::vector<std::vector<uint8_t>> levels;
    std::vector<uint8_t> base(size_t(LUT_SIDE) * LUT_SIDE * 4);
    auto layer = [](float x, float y, const Layer& l) { return lut_layer(x, y, l.period, l.seed); };
    for (uint32_t j = 0; j < LUT_SIDE; ++j)
        for (uint32_t i = 0; i < LUT_SIDE; ++i) {
            const float x = float(i) / float(LUT_SIDE), y = float(j) / float(LUT_SIDE);
            const float r = 0.65f * layer(x, y, L16) + 0.35f * layer(x, y, L32);
            const float g = 0.7f * layer(x, y, L3) + 0.3f * layer(x, y, L7);
            const float b = std::pow(std::abs(2.0f * layer(x, y, L12) - 1.0f), 3.0f);
            // Only peaks above 0.68 show: 0.72 gives 0.48, and from about 0.763 the byte
            // saturates.
            const float a = std::max((layer(x, y, L24) - 0.68f) * 12.0f, 0.0f);
            uint8_t* t = &base[(size_t(j) * LUT_SIDE + i) * 4];
            t[0] = to_byte(r);
            t[1] = to_byte(g);
            t[2] = to_byte(b);
            t[3] = to_byte(a);
        }
    levels.push_back(std::move(base));
    for (uint32_t k = 1; k < LUT_LEVELS; ++k) {
        const uint32_t side = LUT_SIDE >> k, below = side * 2;
        // This reference is valid only until the push_back below, which may reallocate, so `next`
        // is filled first.
        const auto& prev = levels.back();
        std::vector<uint8_t> next(size_t(side) * side * 4);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
                for (uint32_t ch = 0; ch < 4; ++ch) {
                    auto at = [&](uint32_t xx, uint32_t yy) { return uint32_t(prev[(size_t(yy) * below + xx) * 4 + ch]); };
                    // The sum of four bytes is at most 1020, and the shift rounds down: 1, 2, 2, 2
                    // gives 1.
                    next[(size_t(y) * side + x) * 4 + ch] =
                        uint8_t((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 2);
                }
        levels.push_back(std::move(next));
    }
    return levels;
}

}  // namespace vesk::globe

// The noise lookup table: cell values, the channel formulas at texel (0, 0), whole-period
// tiling and the truncating mip chain.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>

#include "globe/noise_lut.h"

namespace vesk::globe {
namespace {

uint8_t byte_of(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

TEST(NoiseLut, TexelZeroIsTheChannelFormulasOverCellZero) {
    auto cell = [](uint64_t seed) { return float(lut_cell_value(0, 0, seed)); };
    const float l16 = cell(0xf5b674a1cc623db3ull), l32 = cell(0x0c0cdc536a99b7acull);
    const float l3 = cell(0xd5168191fa8d016dull), l7 = cell(0xeb6ce94398c47b66ull);
    const float l12 = cell(0xb4768e8228b7c527ull), l24 = cell(0x93d69b7256e288e1ull);
    const auto levels = noise_lut_levels();
    ASSERT_EQ(levels.size(), 9u);
    ASSERT_EQ(levels[0].size(), 256u * 256u * 4u);
    EXPECT_EQ(levels[0][0], byte_of(0.65f * l16 + 0.35f * l32));
    EXPECT_EQ(levels[0][1], byte_of(0.7f * l3 + 0.3f * l7));
    EXPECT_EQ(levels[0][2], byte_of(std::pow(std::abs(2.0f * l12 - 1.0f), 3.0f)));
    EXPECT_EQ(levels[0][3], byte_of(std::max((l24 - 0.68f) * 12.0f, 0.0f)));
    // The hash itself: cell (0, 0) of seed S mixes S alone.
    const uint64_t s = 0xd5168191fa8d016dull;
    EXPECT_EQ(lut_cell_value(0, 0, s), double(((s ^ (s >> 33)) * 0xff51afd7ed558ccdull) >> 40) / 16777216.0);
}

TEST(NoiseLut, PeriodThreeLayerRepeatsThreeTimes) {
    const uint64_t seed = 0xd5168191fa8d016dull;
    // Three cells across the tile: its corners x = k/3 take cell k mod 3, so x = 1 meets x = 0.
    for (int k = 0; k <= 3; ++k)
        EXPECT_NEAR(lut_layer(float(k) / 3.0f, 0.0f, 3, seed), float(lut_cell_value(uint64_t(k % 3), 0, seed)), 1e-5f) << k;
    EXPECT_NEAR(lut_layer(1.0f - 1e-6f, 0.4f, 3, seed), lut_layer(0.0f, 0.4f, 3, seed), 1e-4f);
    // Row 255 blends cell row 2 with cell row 0 (the wrap).
    const float y = 255.0f / 256.0f;
    const float f = y * 3.0f - 2.0f;
    const float sy = f * f * (3.0f - 2.0f * f);
    const float want = float(lut_cell_value(0, 2, seed)) + (float(lut_cell_value(0, 0, seed)) - float(lut_cell_value(0, 2, seed))) * sy;
    EXPECT_NEAR(lut_layer(0.0f, y, 3, seed), want, 1e-6f);
}

TEST(NoiseLut, MipLevelsAverageTwoByTwoTruncating) {
    const auto levels = noise_lut_levels();
    for (uint32_t k = 1; k < 9; ++k) ASSERT_EQ(levels[k].size(), size_t(256 >> k) * (256 >> k) * 4) << k;
    const auto& l0 = levels[0];
    for (int ch = 0; ch < 4; ++ch) {
        uint32_t sum = l0[ch] + l0[4 + ch] + l0[256 * 4 + ch] + l0[256 * 4 + 4 + ch];
        EXPECT_EQ(levels[1][ch], sum >> 2) << ch;
    }
}

}  // namespace
}  // namespace vesk::globe

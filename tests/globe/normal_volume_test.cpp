// Bump volumes: packing, mip levels with opaque alpha, both volumes alike, seamless tiling,
// the clipping warning and the bake's log line.

#include <gtest/gtest.h>

#include <cmath>

#include "globe/normal_volume.h"
#include "gpu/support.h"

namespace vesk::globe {
namespace {

// The period of an octave is the third argument divided by its cell size: 6 / 0.09375 = 64 and 6 /
// 0.375 = 16 cells. B has all three arguments 16 times larger, so its quotients are the same, 96 /
// 1.5 = 64 and 96 / 6 = 16.
const auto OCTAVES_A = volume_octaves(0.09375, 0.375, 6.0);
const auto OCTAVES_B = volume_octaves(1.5, 6.0, 96.0);

const BakedVolume& baked_a() {
    // Baked on first use and kept for the rest of the run, so the tests that read volume A share
    // one bake and must not depend on which of them runs first.
    static const BakedVolume v = bake_volume_texels(OCTAVES_A);
    return v;
}

TEST(NormalVolume, OctavesOfBothVolumesAreTheSame) {
    EXPECT_EQ(OCTAVES_A[0].period, 64);
    EXPECT_EQ(OCTAVES_A[1].period, 16);
    EXPECT_EQ(OCTAVES_A[0].frequency, 64.0f);
    EXPECT_EQ(OCTAVES_A[1].z_offset, 57.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(OCTAVES_B[i].period, OCTAVES_A[i].period);
        EXPECT_EQ(OCTAVES_B[i].frequency, OCTAVES_A[i].frequency);
        EXPECT_EQ(OCTAVES_B[i].z_offset, OCTAVES_A[i].z_offset);
    }
}

// The scale 0.14705883 is 1 / (2 * 3.4), which maps -3.4..3.4 onto 0..1. Zero gives 0.5 * 255 =
// 127.5, rounded up to 128, and 1.0 gives 165. Values past the range clamp to 0 or 255 and do not
// wrap around in the byte.
TEST(NormalVolume, PacksAroundTheMiddleByte) {
    EXPECT_EQ(pack_component(0.0f), 128);
    EXPECT_EQ(pack_component(3.4f), 255);
    EXPECT_EQ(pack_component(-3.4f), 0);
    EXPECT_EQ(pack_component(10.0f), 255);
    EXPECT_EQ(pack_component(-10.0f), 0);
    EXPECT_EQ(pack_component(1.0f), uint8_t(std::round((1.0f * 0.14705883f + 0.5f) * 255.0f)));
}

TEST(NormalVolume, HashMatchesTheShaderFormula) {
    glm::vec3 p(3.0f, 5.0f, 60.0f);
    auto fr = [](float x) { return x - std::floor(x); };
    // Each coordinate is shifted by half a cell before scaling, so 3 enters as 3.5. The comparison
    // below is exact, so regrouping these factors could change the last bit and fail the test.
    float qx = 17.0f * fr(3.5f * 0.1031f), qy = 17.0f * fr(5.5f * 0.1031f), qz = 17.0f * fr(60.5f * 0.1031f);
    EXPECT_EQ(hash13(p), fr(qx * qy * qz * (qx + qy + qz)));
}

// The bake hashes each lattice point once; every texel must still be the gradient at its point.
TEST(NormalVolume, EveryTexelIsTheGradientAtItsPoint) {
    // The globe's octaves, and a lattice coarser and one finer than the texels.
    const std::array<NoiseOctave, 2> odd = {NoiseOctave{3, 3.0f, 11.0f}, NoiseOctave{200, 200.0f, 57.0f}};
    // With 3 cells across 128 texels, one cell spans about 43 texels. With 200 cells, neighbouring
    // texels lie about 1.56 cells apart, so some lattice points fall between texels.
    const BakedVolume odd_baked = bake_volume_texels(odd);
    for (int round = 0; round < 2; ++round) {
        const auto& octaves = round == 0 ? OCTAVES_A : odd;
        const BakedVolume& v = round == 0 ? baked_a() : odd_baked;
        float max_component = 0.0f;
        size_t wrong = 0;
        for (uint32_t z = 0; z < VOLUME_SIDE; ++z)
            for (uint32_t y = 0; y < VOLUME_SIDE; ++y)
                for (uint32_t x = 0; x < VOLUME_SIDE; ++x) {
                    // The sample point is the texel index over 128, without a half-texel shift.
                    // 1/128 is exact in binary, so the coordinates carry no rounding error.
                    glm::vec3 g = volume_gradient(glm::vec3(float(x), float(y), float(z)) * 0.0078125f, octaves);
                    max_component = std::max({max_component, std::abs(g.x), std::abs(g.y), std::abs(g.z)});
                    // Bytes run x first, then y, then z, four per texel: texel (1, 2, 3) starts at
                    // ((3 * 128 + 2) * 128 + 1) * 4 = 197636.
                    size_t at = ((size_t(z) * VOLUME_SIDE + y) * VOLUME_SIDE + x) * 4;
                    const auto& l0 = v.levels[0];
                    // Mismatches are counted and reported once per round, since a broken bake
                    // could differ in two million texels.
                    if (l0[at] != pack_component(g.x) || l0[at + 1] != pack_component(g.y) || l0[at + 2] != pack_component(g.z))
                        ++wrong;
                }
        EXPECT_EQ(wrong, 0u) << "octave periods " << octaves[0].period << ", " << octaves[1].period;
        EXPECT_EQ(v.max_component, max_component);
    }
}

TEST(NormalVolume, TilesSeamlessly) {
    for (float y : {0.0f, 0.3f, 0.71f})
        for (float z : {0.0f, 0.55f}) {
            // Coordinate 1 falls on cell 64 of a period of 64, which must wrap to cell 0. The
            // equality is exact, so even a rounding difference would count as a seam.
            EXPECT_EQ(volume_gradient({1.0f, y, z}, OCTAVES_A), volume_gradient({0.0f, y, z}, OCTAVES_A));
            EXPECT_EQ(volume_gradient({y, 1.0f, z}, OCTAVES_A), volume_gradient({y, 0.0f, z}, OCTAVES_A));
            EXPECT_EQ(volume_gradient({y, z, 1.0f}, OCTAVES_A), volume_gradient({y, z, 0.0f}, OCTAVES_A));
        }
    // The gradient on a lattice point is zero (du = 0): texel (0, 0, 0) packs to the middle.
    const auto& level0 = baked_a().levels[0];
    EXPECT_EQ(level0[0], 128);
    EXPECT_EQ(level0[1], 128);
    EXPECT_EQ(level0[2], 128);
}

TEST(NormalVolume, HasEightLevelsWithOpaqueAlphaAndFitsTheScale) {
    const BakedVolume& v = baked_a();
    ASSERT_EQ(v.levels.size(), 8u);
    for (uint32_t k = 0; k < 8; ++k) {
        uint32_t side = 128 >> k;
        ASSERT_EQ(v.levels[k].size(), size_t(side) * side * side * 4) << k;
        // Alpha is every fourth byte, starting at 3. ASSERT stops at the first bad byte instead of
        // reporting each one.
        for (size_t i = 3; i < v.levels[k].size(); i += 4) ASSERT_EQ(v.levels[k][i], 255) << "level " << k;
    }
    // The lower bound shows that the gradients use a fair part of the range, the upper one that no
    // component was clipped in packing.
    EXPECT_GT(v.max_component, 1.0f);
    EXPECT_LE(v.max_component, 3.4f);
    EXPECT_FALSE(clip_warning(v.max_component));
    // Level 1's first texel is the truncated mean of level 0's first 2×2×2 block.
    uint32_t sum = 0;
    for (uint32_t z = 0; z < 2; ++z)
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x) sum += v.levels[0][((size_t(z) * 128 + y) * 128 + x) * 4];
    // The shift drops the remainder: a sum of 1023 over 8 texels gives 127, where rounding would
    // give 128.
    EXPECT_EQ(v.levels[1][0], sum >> 3);
}

TEST(NormalVolume, WarnsOnlyAboveTheScale) {
    // The limit itself does not warn, because 3.4 still packs to 255 without loss.
    EXPECT_FALSE(clip_warning(3.4f));
    EXPECT_FALSE(clip_warning(3.306f));
    EXPECT_EQ(clip_warning(3.5f), "bake_normal_volume: max|g|=3.5000 > scale=3.4 — градиент клипован!");
    EXPECT_EQ(bake_log_line(1234.4), "нормал-объёмы бампа запечены: A 128³ + B 128³ за 1234 мс");
}

TEST(NormalVolume, VolumesAAndBHoldTheSameBytes) {
    // This compares each mip level byte for byte, beyond the octave parameters checked above.
    const BakedVolume b = bake_volume_texels(OCTAVES_B);
    EXPECT_TRUE(b.levels == baked_a().levels);
}

TEST(NormalVolume, UploadsA128CubeWithEightLevels) {
    auto& dev = gpu::test::headless();
    // The three numbers are those of OCTAVES_A. The checks after the ASSERT are EXPECTs, so a
    // wrong field still lets the test reach the release on the shared device.
    auto tex = bake_normal_volume(dev.device, dev.queue, "globe-normal-a", 0.09375, 0.375, 6.0);
    ASSERT_TRUE(tex) << tex.error().to_string();
    auto desc = dev.device.texture_desc(*tex).value();
    EXPECT_EQ(desc.size.width, 128u);
    EXPECT_EQ(desc.size.depth_or_array_layers, 128u);
    EXPECT_EQ(desc.mip_level_count, 8u);
    EXPECT_EQ(desc.dimension, gpu::TextureDimension::D3);
    EXPECT_EQ(desc.format, gpu::TextureFormat::Rgba8Unorm);
    dev.device.release(*tex);
}

}  // namespace
}  // namespace vesk::globe

/*
 * Checks the halving of a picture on the CPU with hand-worked texel sums, then uploads a small
 * picture to an offscreen GPU and reads back the texture's description. Both loading calls must
 * also refuse input that does not fit.
 */
#include <gtest/gtest.h>

#include "app/offscreen.h"
#include "texture/image_codec.h"
#include "texture/render/equirect.h"

using namespace vesk;
using namespace vesk::texture;

namespace {

TEST(EquirectMips, TruncatingMeanWithClampedEdges) {
    // 3 × 3: the 1 × 1 level comes from texels (0, 0), (1, 0), (0, 1), (1, 1) only.
    Rgba8Image img{3, 3, std::vector<uint8_t>(9 * 4, 0)};
    auto set = [&](uint32_t x, uint32_t y, uint8_t v) { img.pixels[(y * 3 + x) * 4] = v; };
    set(0, 0, 1), set(1, 0, 2), set(0, 1, 3), set(1, 1, 5), set(2, 2, 255), set(2, 0, 255);
    const Rgba8Image half = half_level_truncating(img);
    ASSERT_EQ(half.width, 1u);
    ASSERT_EQ(half.height, 1u);
    // The sum is 11, so cutting off gives 2 where rounding 2.75 would give 3; either 255 in the
    // mean would show at once.
    EXPECT_EQ(half.pixels[0], (1 + 2 + 3 + 5) >> 2);
    // An odd last column is clamped, not dropped, for 3 × 1 → 1 × 1 (the height stays 1).
    Rgba8Image row{3, 1, std::vector<uint8_t>{4, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}};
    const Rgba8Image r = half_level_truncating(row);
    EXPECT_EQ(r.height, 1u);
    // With one row, the lower pair of texels repeats the upper pair: 24 >> 2 = 6.
    EXPECT_EQ(r.pixels[0], (4 + 8 + 4 + 8) >> 2);
}

TEST(EquirectUpload, WholeMipChainAndTheWrappingSampler) {
    gpu::Gpu& g = test::offscreen_gpu();
    std::vector<uint8_t> rgba(size_t{8} * 4 * 4, 200);
    auto tex = upload_equirect(g.device, g.queue, rgba, 8, 4, "equirect-test");
    ASSERT_TRUE(tex.has_value()) << tex.error().to_string();
    auto desc = g.device.texture_desc(tex->texture);
    ASSERT_TRUE(desc.has_value());
    // 8 × 4, 4 × 2, 2 × 1, 1 × 1.
    EXPECT_EQ(desc->mip_level_count, 4u);
    EXPECT_EQ(desc->format, gpu::TextureFormat::Rgba8UnormSrgb);
    EXPECT_TRUE(tex->sampler);
    // 9 × 4 would need 144 bytes and the buffer holds 128.
    EXPECT_FALSE(upload_equirect(g.device, g.queue, rgba, 9, 4, "bad").has_value());
    tex->release(g.device);
    const std::vector<uint8_t> garbage = {1, 2, 3};
    EXPECT_FALSE(load_equirect(g.device, g.queue, garbage, "garbage").has_value());
}

}  // namespace

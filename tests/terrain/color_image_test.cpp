#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "terrain/terrain.h"

using namespace vesk;

namespace {

TerrainParams color_image_plain_params() {
    TerrainParams p;
    p.ve = 1.0;
    p.ve_low = 1.0;
    return p;
}

void append_png(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    auto* bytes = static_cast<uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

TEST(TerrainColorImage, RampEndsAndStops) {
    struct Case {
        uint8_t r, g, b;
        float want;
    } cases[] = {
        {255, 255, 255, 20000.0f},  // nearest segment 7, t clamped to 1
        {0, 0, 0, -8000.0f},        // nearest segment 0, t clamped to 0
    };
    for (const Case& c : cases) {
        Terrain t = Terrain::from_color_image({0, 0, 1}, {c.r, c.g, c.b}, 1, 1, 0, color_image_plain_params());
        ASSERT_EQ(t.grid.size(), 1u);
        EXPECT_FLOAT_EQ(t.grid[0], c.want) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // A colour halfway along segment 4 → 5 (200 m → 1800 m).
    uint8_t r = static_cast<uint8_t>((0.35f + 0.88f) / 2 * 255 + 0.5f), g = static_cast<uint8_t>((0.80f + 0.88f) / 2 * 255 + 0.5f),
            b = static_cast<uint8_t>((0.20f + 0.12f) / 2 * 255 + 0.5f);
    Terrain mid = Terrain::from_color_image({0, 0, 1}, {r, g, b}, 1, 1, 0, color_image_plain_params());
    EXPECT_NEAR(mid.grid[0], 1000.0f, 20.0f);
}

TEST(TerrainColorImage, LegacyPngThroughTheDecoderAndTwoBoxPasses) {
    // A 5 × 3 elevation image: white everywhere but one black pixel in the middle.
    const int w = 5, h = 3;
    std::vector<uint8_t> rgb(w * h * 3, 255);
    for (int c = 0; c < 3; c++) rgb[(1 * w + 2) * 3 + c] = 0;
    std::vector<uint8_t> png;
    ASSERT_NE(stbi_write_png_to_func(append_png, &png, w, h, 3, rgb.data(), w * 3), 0);

    int dw = 0, dh = 0, channels = 0;
    uint8_t* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &dw, &dh, &channels, 3);
    ASSERT_NE(decoded, nullptr);
    std::vector<uint8_t> pixels(decoded, decoded + dw * dh * 3);
    stbi_image_free(decoded);
    ASSERT_EQ(pixels, rgb);

    Terrain t = Terrain::from_color_image({0, 0, 1}, pixels, w, h, 3, color_image_plain_params());
    ASSERT_EQ(t.grid.size(), 15u);
    // First box: columns 1…3 of every row see the −8000 m pixel once (rows clamp, so each row
    // reaches row 1 exactly once): 20000 − 28000 / 9. Second box: all rows are alike, so only
    // the clamped column neighbours mix.
    const double dip = 20000.0 - 28000.0 / 9.0;
    const double want[5] = {(2 * 20000.0 + dip) / 3, (20000.0 + 2 * dip) / 3, dip, (20000.0 + 2 * dip) / 3,
                            (2 * 20000.0 + dip) / 3};
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) EXPECT_NEAR(t.grid[r * w + c], want[c], 0.05) << r << "," << c;
}

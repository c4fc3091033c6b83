/*
 * Encodes small generated pictures in memory, decodes them again and compares the pixels, then
 * checks how files are named, refused and looked up. `pattern` builds the pictures, so the codec
 * tests need no image files. Codec calls hand back either a value or an error, and the refusal
 * tests look only for the missing value. The asset test is the one that creates files: it builds a
 * folder tree under the temp folder and moves the working folder of the whole process into it for
 * a moment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "texture/find_asset.h"
#include "texture/image_codec.h"

using namespace vesk;
using namespace vesk::texture;

namespace {

Rgba8Image pattern(uint32_t w, uint32_t h) {
    Rgba8Image img{w, h, std::vector<uint8_t>(size_t{w} * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &img.pixels[(size_t{y} * w + x) * 4];
            // Red grows with the column and green with the row, so a flipped, swapped or shifted
            // row changes bytes. At 7 × 5 nothing wraps: red ends at 6 * 37 = 222 and green at 4 *
            // 53 = 212.
            p[0] = static_cast<uint8_t>(x * 37);
            p[1] = static_cast<uint8_t>(y * 53);
            p[2] = static_cast<uint8_t>(255 - x * 11);
            p[3] = 255;
        }
    return img;
}

TEST(ImageCodec, PngRoundTripKeepsEveryByteAndTheRowOrder) {
    const Rgba8Image img = pattern(7, 5);
    auto png = encode_rgba8(img, ImageFileKind::Png);
    ASSERT_TRUE(png.has_value());
    auto back = decode_rgba8(*png);
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(back->width, 7u);
    EXPECT_EQ(back->height, 5u);
    EXPECT_EQ(back->pixels, img.pixels);
}

TEST(ImageCodec, JpegRoundTripIsCloseAndGreySixteenBitWidensEightBitFiles) {
    Rgba8Image flat{16, 16, std::vector<uint8_t>(16 * 16 * 4)};
    for (size_t i = 0; i < flat.pixels.size(); i += 4) {
        flat.pixels[i] = 200;
        flat.pixels[i + 1] = 100;
        flat.pixels[i + 2] = 50;
        flat.pixels[i + 3] = 255;
    }
    auto jpg = encode_rgba8(flat, ImageFileKind::Jpeg);
    ASSERT_TRUE(jpg.has_value());
    auto back = decode_rgb8(*jpg);
    ASSERT_TRUE(back.has_value());
    // JPEG is lossy, so a flat colour may still move a little in the colour conversion and
    // rounding; four steps are allowed per channel.
    EXPECT_NEAR(back->pixels[0], 200, 4);
    EXPECT_NEAR(back->pixels[1], 100, 4);
    EXPECT_NEAR(back->pixels[2], 50, 4);

    auto png = encode_rgba8(pattern(3, 2), ImageFileKind::Png);
    auto grey = decode_grey16(*png);
    ASSERT_TRUE(grey.has_value());
    // One sample per pixel: 3 × 2 = 6, with the colour channels folded into one.
    EXPECT_EQ(grey->samples.size(), 6u);
}

TEST(ImageCodec, FormatComesFromTheExtension) {
    EXPECT_EQ(kind_for_path("a/b/x.png").value(), ImageFileKind::Png);
    EXPECT_EQ(kind_for_path("x.JPG").value(), ImageFileKind::Jpeg);
    EXPECT_EQ(kind_for_path("x.jpeg").value(), ImageFileKind::Jpeg);
    EXPECT_FALSE(kind_for_path("x.xyz").has_value());
    // The dot belongs to the folder here, so the extension has to come from the last path
    // component alone.
    EXPECT_FALSE(kind_for_path("dir.png/x").has_value());
    // The extension is a good one, so the refusal has to come from the missing folder, and as an
    // error value, not an exception.
    EXPECT_FALSE(write_image("/nonexistent-folder-vesk/x.png", pattern(2, 2)).has_value());
}

TEST(ImageCodec, GarbageAndOversizedImagesAreRefused) {
    const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(decode_rgba8(garbage).has_value());
    // A PNG header that claims 20000 × 20000 pixels: 1.6 GB of RGBA, above the limit.
    auto png = encode_rgba8(pattern(1, 1), ImageFileKind::Png);
    ASSERT_TRUE(png.has_value());
    std::vector<uint8_t> big = *png;
    auto put_be32 = [&](size_t at, uint32_t v) {
        // Most significant byte first, as PNG stores integers: 20000 is 0x4E20, written as 0, 0,
        // 0x4E, 0x20.
        big[at] = uint8_t(v >> 24), big[at + 1] = uint8_t(v >> 16), big[at + 2] = uint8_t(v >> 8), big[at + 3] = uint8_t(v);
    };
    // The width sits at byte 16, after the 8-byte signature, the 4-byte chunk length and the
    // 4-byte chunk type; the height follows at 20.
    put_be32(16, 20000);
    put_be32(20, 20000);
    auto r = decode_rgba8(big);
    ASSERT_FALSE(r.has_value());
}

// The length is the number of halvings of the longer side down to 1, plus one: 8192 is 2^13, which
// gives 14, and 3 goes 3, 1, which gives 2.
TEST(ImageCodec, FullMipChainLengths) {
    EXPECT_EQ(full_mip_count(1, 1), 1u);
    EXPECT_EQ(full_mip_count(8192, 4096), 14u);
    EXPECT_EQ(full_mip_count(3, 3), 2u);
    EXPECT_EQ(full_mip_count(2048, 2048), 12u);
}

TEST(FindAsset, WorkingFolderFirstAndAHelpfulMissingMessage) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / "vesk_find_asset_test" / "a" / "b";
    fs::create_directories(dir / "assets");
    fs::create_directories(dir.parent_path().parent_path() / "assets");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // lookup reads it.
    std::ofstream(dir / "assets" / "x.bin") << "near";
    std::ofstream(dir.parent_path().parent_path() / "assets" / "x.bin") << "far";
    std::ofstream(dir.parent_path().parent_path() / "assets" / "y.bin") << "far-only";
    fs::current_path(dir);
    // `x.bin` exists in both asset folders and the nearer one must win; `y.bin` lies only two
    // levels up, so finding it means the search climbs.
    auto near = find_asset("x.bin");
    auto far = find_asset("y.bin");
    auto missing = find_asset("nothing-here.bin");
    // The working folder goes back before the tree is removed and before the first ASSERT, which
    // would leave the function early and strand later tests in a deleted folder.
    fs::current_path(old);
    fs::remove_all(fs::temp_directory_path() / "vesk_find_asset_test");
    ASSERT_TRUE(near.has_value());
    EXPECT_EQ(std::string(near->begin(), near->end()), "near");
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(std::string(far->begin(), far->end()), "far-only");
    ASSERT_FALSE(missing.has_value());
    const std::string text = missing.error().to_string();
    EXPECT_NE(text.find("asset 'nothing-here.bin' not found"), std::string::npos) << text;
    EXPECT_NE(text.find("gen_assets"), std::string::npos) << text;
}

}  // namespace

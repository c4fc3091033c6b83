// The picture sent to image-taking models: Base64, the fitted size and the PNG round trip.

#include "llm_link/picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "llm_link/base64_decode.h"

namespace vesk::llm_link {
namespace {

std::span<const uint8_t> bytes_of(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(LlmPicture, Base64OfTheStandardVectors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(base64(bytes_of(in)), want) << in;
}

TEST(LlmPicture, FittedIntoEightHundredKeepingTheAspect) {
    struct Case {
        uint32_t w, h, fw, fh;
    };
    const Case cases[] = {
        {1600, 400, 800, 200}, {1280, 720, 800, 450}, {400, 300, 800, 600},  // scaled up too
        {800, 800, 800, 800},  {1, 3000, 1, 800},     {3000, 1, 800, 1},     {1001, 999, 800, 798},
    };
    for (const Case& c : cases) {
        const auto [w, h] = fitted_size(c.w, c.h);
        EXPECT_EQ(w, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fh) << c.w << "x" << c.h;
    }
}

texture::Rgba8Image split_image(uint32_t w, uint32_t h) {
    texture::Rgba8Image img{w, h, std::vector<uint8_t>(size_t{w} * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &img.pixels[(size_t{y} * w + x) * 4];
            p[0] = x < w / 2 ? 200 : 10;
            p[1] = 60;
            p[2] = x < w / 2 ? 10 : 220;
            p[3] = 255;
        }
    return img;
}

TEST(LlmPicture, APngBecomesAFittedPngInBase64) {
    const auto png = texture::encode_rgba8(split_image(1000, 500), texture::ImageFileKind::Png);
    ASSERT_TRUE(png);
    const auto picture = picture_from_png(*png);
    ASSERT_TRUE(picture);
    const auto decoded = texture::decode_rgba8(test::base64_decode(*picture));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 800u);
    EXPECT_EQ(decoded->height, 400u);
    // The halves keep their colours away from the seam.
    EXPECT_EQ(decoded->pixels[(200 * 800 + 100) * 4 + 0], 200);
    EXPECT_EQ(decoded->pixels[(200 * 800 + 700) * 4 + 2], 220);
}

TEST(LlmPicture, NothingFromWhatIsNoPicture) {
    EXPECT_FALSE(picture_from_png(bytes_of("not a png")));
    EXPECT_FALSE(picture_from_png({}));
    EXPECT_FALSE(picture_from_file(std::filesystem::temp_directory_path() / "vesk_no_such_llm_view.png"));
}

}  // namespace
}  // namespace vesk::llm_link

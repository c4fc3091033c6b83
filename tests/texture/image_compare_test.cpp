/*
 * Builds a synthetic picture, alters copies of it in known ways and checks what `compare_images`
 * counts and what `images_match` decides from that count. `scene` is the reference, `shifted`
 * moves its colours evenly and `planted` paints a block that is plainly wrong. Because the altered
 * pixels are known exactly, the tests can demand exact counts as well as a verdict. The last test
 * reads back the difference picture itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "texture/image_compare.h"

using namespace vesk::texture;

namespace {

constexpr uint32_t W = 200, H = 100;  // 20000 pixels: 0.1 % is 20, 0.5 % is 100

// A picture with some texture, its channels kept away from 0 and 255 so shifts do not clip.
Rgba8Image scene() {
    Rgba8Image img{W, H, std::vector<uint8_t>(size_t{W} * H * 4)};
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            uint8_t* p = &img.pixels[(size_t{y} * W + x) * 4];
            // Red stays within 60..179, green within 40..129 and blue within 30..89, so a shift of
            // three steps moves each channel by exactly three.
            p[0] = static_cast<uint8_t>(60 + (x * 7 + y) % 120);
            p[1] = static_cast<uint8_t>(40 + (y * 5) % 90);
            p[2] = static_cast<uint8_t>(30 + (x + y * 3) % 60);
            p[3] = 255;
        }
    return img;
}

Rgba8Image shifted(int step) {
    Rgba8Image img = scene();
    for (size_t i = 0; i < img.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) img.pixels[i + c] = static_cast<uint8_t>(img.pixels[i + c] + step);
    return img;
}

// count pixels from the top-left of a rectangle at (x, y), row by row, painted bright green.
Rgba8Image planted(uint32_t x, uint32_t y, uint32_t width, uint32_t count) {
    Rgba8Image img = scene();
    for (uint32_t i = 0; i < count; ++i) {
        // With a width of 10, i = 23 lands in row 2, column 3 of the block, so 100 pixels at (50,
        // 40) fill x 50..59 and y 40..49.
        uint8_t* p = &img.pixels[(size_t{y + i / width} * W + x + i % width) * 4];
        p[0] = 0;
        p[1] = 255;
        p[2] = 0;
    }
    return img;
}

struct MatchCase {
    const char* name;
    Rgba8Image fresh;
    std::vector<PixelRect> masks;
    bool match;
    // The number of wrong pixels expected outside the masks.
    uint64_t off;
};

}  // namespace

// Two steps in a channel still count as equal and three do not, which puts all 20000 pixels off.
// The share limit is inclusive: 20 wrong pixels pass and 21 fail. The half mask hides x 50..54 of
// the block, which leaves 50 wrong pixels, 0.25 % of the picture.
TEST(ImageCompare, ColourShiftsPassAndWrongBlocksFailByTheirShareOfThePicture) {
    const std::vector<MatchCase> cases = {
        {"identical", scene(), {}, true, 0},
        {"one step up", shifted(1), {}, true, 0},
        {"one step down", shifted(-1), {}, true, 0},
        {"two steps up", shifted(2), {}, true, 0},
        {"three steps up", shifted(3), {}, false, W * H},
        {"block of 0.5 %", planted(50, 40, 10, 100), {}, false, 100},
        {"block of 0.1 %", planted(50, 40, 5, 20), {}, true, 20},
        {"one pixel over 0.1 %", planted(50, 40, 5, 21), {}, false, 21},
        {"block of 0.5 % under a mask", planted(50, 40, 10, 100), {{45, 35, 20, 20}}, true, 0},
        {"block of 0.5 % half under a mask", planted(50, 40, 10, 100), {{50, 40, 5, 10}}, false, 50},
    };
    const Rgba8Image reference = scene();
    for (const MatchCase& c : cases) {
        const ImageDifference d = compare_images(c.fresh, reference, c.masks);
        EXPECT_EQ(images_match(d), c.match) << c.name;
        EXPECT_EQ(d.off, c.off) << c.name;
    }
}

TEST(ImageCompare, MaskedPixelsAreLeftOutOfTheCountAndMasksAreClippedToThePicture) {
    const std::vector<PixelRect> masks = {{0, 0, 10, 10}, {195, 95, 50, 50}};
    const ImageDifference d = compare_images(scene(), scene(), masks);
    // The second mask starts 5 pixels from the right and bottom edges, so only 5 × 5 of its 50 ×
    // 50 count: 20000 - 100 - 25 = 19875.
    EXPECT_EQ(d.compared, uint64_t{W} * H - 100 - 25);
    EXPECT_TRUE(images_match(d));
}

TEST(ImageCompare, PicturesOfAnotherSizeNeverMatch) {
    Rgba8Image smaller = scene();
    smaller.height = H - 1;
    // The buffer shrinks with the height, so the picture is valid in itself and only its size
    // differs.
    smaller.pixels.resize(size_t{W} * (H - 1) * 4);
    const ImageDifference d = compare_images(smaller, scene(), {});
    EXPECT_FALSE(d.same_size);
    EXPECT_FALSE(images_match(d));
    EXPECT_TRUE(d.picture.pixels.empty());
}

TEST(ImageCompare, TheDifferencePictureShowsOffPixelsRedAndMaskedOnesBlue) {
    const ImageDifference d = compare_images(planted(50, 40, 10, 100), scene(), std::vector<PixelRect>{{0, 0, 4, 4}});
    ASSERT_EQ(d.picture.width, W);
    ASSERT_EQ(d.picture.height, H);
    EXPECT_EQ(d.off_box.x, 50u);
    EXPECT_EQ(d.off_box.y, 40u);
    EXPECT_EQ(d.off_box.width, 10u);
    EXPECT_EQ(d.off_box.height, 10u);
    // Green is at most 129 in the scene and 255 in the block, a step of at least 126.
    EXPECT_GT(d.largest_step, 100);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &d.picture.pixels[(size_t{y} * W + x) * 4];
        // Ints, so that a failure prints numbers and not characters.
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(55, 45), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(2, 2), (std::vector<int>{0, 0, 160, 255}));
    const std::vector<int> calm = pixel(100, 80);
    // A pixel neither off nor masked is drawn as a dark grey, which lets the red and blue stand
    // out.
    EXPECT_EQ(calm[0], calm[1]);
    EXPECT_EQ(calm[1], calm[2]);
    EXPECT_LT(calm[0], 100);
}

/*
 * Walks both images once, sorting each pixel into masked, off or matching, and fills the counts,
 * the bounding box and the difference picture together. Images of different size, or with buffers
 * that do not fit their size, return early with nothing compared. The verdict is a separate step
 * over the finished counts, so it should be given the same rule as the comparison.
 */
#include "texture/image_compare.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::texture {
namespace {

bool masked(std::span<const PixelRect> masks, uint32_t x, uint32_t y) {
    // Testing x >= m.x first keeps the subtraction from wrapping, and m.x + m.width, which could
    // overflow, is never formed.
    for (const PixelRect& m : masks)
        if (x >= m.x && y >= m.y && x - m.x < m.width && y - m.y < m.height) return true;
    return false;
}

void paint(uint8_t* p, uint8_t r, uint8_t g, uint8_t b) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
}

}  // namespace

ImageDifference compare_images(const Rgba8Image& fresh, const Rgba8Image& reference,
                               std::span<const PixelRect> masks, const ImageMatchRule& rule) {
    ImageDifference d;
    d.same_size = fresh.width == reference.width && fresh.height == reference.height &&
                  fresh.pixels.size() == size_t{fresh.width} * fresh.height * 4 &&
                  reference.pixels.size() == fresh.pixels.size();
    if (!d.same_size) return d;
    d.picture = {fresh.width, fresh.height, std::vector<uint8_t>(fresh.pixels.size())};
    // The box starts inside out, so the first off pixel sets all four sides; it is used only when
    // d.off is above 0.
    uint32_t x0 = fresh.width, y0 = fresh.height, x1 = 0, y1 = 0;
    for (uint32_t y = 0; y < fresh.height; ++y)
        for (uint32_t x = 0; x < fresh.width; ++x) {
            const size_t at = (size_t{y} * fresh.width + x) * 4;
            const uint8_t* a = &fresh.pixels[at];
            uint8_t* out = &d.picture.pixels[at];
            if (masked(masks, x, y)) {
                paint(out, 0, 0, 160);
                continue;
            }
            ++d.compared;
            int step = 0;
            for (int c = 0; c < 4; ++c) step = std::max(step, std::abs(int(a[c]) - int(reference.pixels[at + c])));
            d.largest_step = std::max(d.largest_step, step);
            if (step > rule.max_step) {
                ++d.off;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
                paint(out, 255, 0, 0);
                continue;
            }
            // Dividing by 9 is the channel mean at a third of its brightness: 200, 100, 60 gives
            // 40, and white gives 85.
            const auto grey = static_cast<uint8_t>((int(a[0]) + int(a[1]) + int(a[2])) / 9);
            paint(out, grey, grey, grey);
        }
    // x1 and y1 are inclusive, hence the + 1: columns 4 to 6 are 3 wide.
    if (d.off > 0) d.off_box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return d;
}

bool images_match(const ImageDifference& d, const ImageMatchRule& rule) {
    // When masks cover everything, both sides are 0 and the images match.
    return d.same_size && static_cast<double>(d.off) <= rule.max_off_share * static_cast<double>(d.compared);
}

}  // namespace vesk::texture

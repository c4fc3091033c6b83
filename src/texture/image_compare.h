#pragma once
// A fresh picture compared with its reference, pixel by pixel: how many pixels are off by
// more than a few 8-bit steps in some channel, ignoring masked rectangles (figures that follow
// the wall clock), and a difference picture that shows where.

#include <cstdint>
#include <span>

#include "texture/image_codec.h"

namespace vesk::texture {

// A rectangle of pixels, clipped to the image where it reaches beyond.
struct PixelRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct ImageMatchRule {
    int max_step = 2;              // a channel may differ by this many steps
    double max_off_share = 0.001;  // share of the compared pixels allowed beyond that
};

struct ImageDifference {
    bool same_size = false;
    uint64_t compared = 0;  // pixels outside the masks
    uint64_t off = 0;       // of those, pixels beyond the rule's step in some channel
    int largest_step = 0;   // over the compared pixels and all four channels
    PixelRect off_box{};    // the smallest rectangle holding every off pixel (empty when none)
    // The fresh picture greyed and darkened, off pixels red, masked pixels blue; the fresh
    // picture's size (empty when the sizes differ).
    Rgba8Image picture{};
};

ImageDifference compare_images(const Rgba8Image& fresh, const Rgba8Image& reference,
                               std::span<const PixelRect> masks, const ImageMatchRule& rule = {});

// Same size and at most the rule's share of the compared pixels off.
bool images_match(const ImageDifference& d, const ImageMatchRule& rule = {});

}  // namespace vesk::texture

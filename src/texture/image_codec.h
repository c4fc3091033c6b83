#pragma once
// The one image codec of the program: decoding of PNG, JPEG and BMP files (format from the
// content) and encoding of PNG and JPEG (format from the file name's extension), over stb.
// Every caller that reads or writes image files goes through here.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace vesk::texture {

// Decoding refuses images whose decoded pixels would take more than this.
inline constexpr uint64_t DECODE_LIMIT_BYTES = 536'870'912;

struct Rgba8Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width × height × 4, rows top first
};

struct Rgb8Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width × height × 3
};

struct Grey16Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t> samples;  // width × height; 8-bit files are widened (v · 257)
};

Result<Rgba8Image> decode_rgba8(std::span<const uint8_t> bytes);
Result<Rgb8Image> decode_rgb8(std::span<const uint8_t> bytes);
Result<Grey16Image> decode_grey16(std::span<const uint8_t> bytes);

enum class ImageFileKind : uint8_t { Png, Jpeg };

// The kind a file name asks for by its extension (ASCII case ignored): .png, .jpg / .jpeg.
Result<ImageFileKind> kind_for_path(const std::string& path);

// Encodes tightly packed RGBA8 rows (top first) in the given kind; JPEG drops alpha.
Result<std::vector<uint8_t>> encode_rgba8(const Rgba8Image& image, ImageFileKind kind, int jpeg_quality = 90);

// Encodes in the kind the path names and writes the file (replacing it).
Result<void> write_image(const std::string& path, const Rgba8Image& image);

// The mip level count of a full chain: floor(log2(max(width, height))) + 1.
uint32_t full_mip_count(uint32_t width, uint32_t height);

}  // namespace vesk::texture

namespace vesk::texture {

// The next level of an RGBA8 equirectangular mip chain: max(w / 2, 1) × max(h / 2, 1), each
// byte the truncating mean (a + b + c + d) >> 2 of the 2 × 2 block, edges clamped.
Rgba8Image half_level_truncating(const Rgba8Image& level);

}  // namespace vesk::texture

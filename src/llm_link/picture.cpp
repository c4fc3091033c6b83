/*
 * Prepares a picture for the model in a chain: read the file under a size cap, decode the PNG to
 * RGBA, compute the fitted size, resample, encode as PNG again and turn the bytes into Base64
 * text. A failed read, decode or encode ends the chain with none. The steps share no state, and
 * each can be called alone.
 */
#include "llm_link/picture.h"

#include <algorithm>
#include <cmath>

#include "files/file_read.h"

namespace vesk::llm_link {

std::string base64(std::span<const uint8_t> bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes becomes four characters, so 4 bytes reserve (4 + 2) / 3 *
    // 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes are packed into 24 bits, then read as four 6-bit alphabet indices from the
        // top down.
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += ALPHABET[(v >> 6) & 63];
        out += ALPHABET[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    // One or two bytes are left; the missing ones count as zero bits and "=" marks them. The
    // single byte 0x4D gives indices 19 and 16, hence "TQ==".
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0u);
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
    out += rest == 2 ? ALPHABET[(v >> 6) & 63] : '=';
    out += '=';
    return out;
}

std::pair<uint32_t, uint32_t> fitted_size(uint32_t width, uint32_t height, uint32_t max_side) {
    // Zero sides are raised to 1 to keep the divisions finite.
    const double w = std::max(width, 1u), h = std::max(height, 1u);
    // The smaller ratio makes both sides fit: 1920 × 1080 with 800 gives k = 0.4167 and 800 × 450.
    // For 4000 × 1 the height rounds to 0 and is lifted to 1.
    const double k = std::min(max_side / w, max_side / h);
    auto side = [&](double v) { return static_cast<uint32_t>(std::max(std::round(v * k), 1.0)); };
    return {side(w), side(h)};
}

texture::Rgba8Image resampled(const texture::Rgba8Image& image, uint32_t width, uint32_t height) {
    texture::Rgba8Image out;
    out.width = std::max(width, 1u);
    out.height = std::max(height, 1u);
    out.pixels.assign(size_t{out.width} * out.height * 4, 0);
    // An empty source or a pixel buffer too short for its stated size yields an all-zero image of
    // the requested size, not an error; `at` relies on this check for its bounds.
    if (image.width == 0 || image.height == 0 || image.pixels.size() < size_t{image.width} * image.height * 4) return out;
    const double sx = static_cast<double>(image.width) / out.width;
    const double sy = static_cast<double>(image.height) / out.height;
    auto at = [&](uint32_t x, uint32_t y, int c) {
        return static_cast<double>(image.pixels[(size_t{y} * image.width + x) * 4 + c]);
    };
    for (uint32_t y = 0; y < out.height; ++y) {
        // Pixel centres of the new image on the old one, clamped to its edge pixels.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, image.height - 1.0);
        const auto y0 = static_cast<uint32_t>(fy);
        const uint32_t y1 = std::min(y0 + 1, image.height - 1);
        const double ty = fy - y0;
        for (uint32_t x = 0; x < out.width; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, image.width - 1.0);
            const auto x0 = static_cast<uint32_t>(fx);
            const uint32_t x1 = std::min(x0 + 1, image.width - 1);
            const double tx = fx - x0;
            // All four channels, alpha included, are blended alike: first along x in both rows,
            // then between the rows along y.
            for (int c = 0; c < 4; ++c) {
                const double top = at(x0, y0, c) * (1.0 - tx) + at(x1, y0, c) * tx;
                const double bottom = at(x0, y1, c) * (1.0 - tx) + at(x1, y1, c) * tx;
                const double v = top * (1.0 - ty) + bottom * ty;
                out.pixels[(size_t{y} * out.width + x) * 4 + c] = static_cast<uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
            }
        }
    }
    return out;
}

std::optional<std::string> picture_from_png(std::span<const uint8_t> png) {
    auto image = texture::decode_rgba8(png);
    if (!image) return std::nullopt;
    // Smaller captures are enlarged too, since fitted_size scales up as well as down.
    const auto [w, h] = fitted_size(image->width, image->height);
    auto encoded = texture::encode_rgba8(resampled(*image, w, h), texture::ImageFileKind::Png);
    if (!encoded) return std::nullopt;
    return base64(*encoded);
}

std::optional<std::string> picture_from_file(const std::filesystem::path& path) {
    const files::FileBytes bytes = files::read_file(path, PICTURE_FILE_CAP);
    if (!bytes) return std::nullopt;
    return picture_from_png(*bytes);
}

}  // namespace vesk::llm_link

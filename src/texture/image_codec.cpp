/*
 * Wraps stb so that callers hold plain vectors with their sizes, and failures come back as errors.
 * Decoding reads the header, checks the size against the limit, lets stb convert to the wanted
 * channels and copies the pixels out. Encoding checks that the buffer matches its dimensions and
 * gathers stb's output in memory, so a file is opened only once its bytes are complete. Two
 * helpers serve mip chains: one counts the levels, the other makes the next smaller one.
 */
#include "texture/image_codec.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <fstream>

#include <stb_image.h>
#include <stb_image_write.h>

namespace vesk::texture {
namespace {

struct Header {
    int width = 0;
    int height = 0;
};

// Checks the size before decoding, so that a huge header cannot make the decoder allocate.
Result<Header> probe(std::span<const uint8_t> bytes, uint64_t bytes_per_pixel) {
    // stb takes the length as an int; this check makes the casts below and in decode_as lossless.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("image file too large");
    Header h;
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &h.width, &h.height, &channels))
        return fail(stbi_failure_reason() ? stbi_failure_reason() : "unknown image format");
    // Two positive ints times at most 4 bytes stay below 2^64, so this cannot wrap. A negative
    // size gives a meaningless product, but the next check rejects it before need is used.
    // 16384×8192 RGBA8 needs 536,870,912 bytes, exactly the limit, and still passes.
    const uint64_t need = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) * bytes_per_pixel;
    if (h.width <= 0 || h.height <= 0) return fail("image has no pixels");
    if (need > DECODE_LIMIT_BYTES)
        return failf("image {}×{} needs {} bytes, above the decoder limit of {}", h.width, h.height, need,
                     DECODE_LIMIT_BYTES);
    return h;
}

std::string reason() { return stbi_failure_reason() ? stbi_failure_reason() : "image does not decode"; }

// T picks the 8-bit or 16-bit stb loader, and channels is what stb converts to, whatever the file
// holds. h is set only on success.
template <class T>
Result<std::vector<T>> decode_as(std::span<const uint8_t> bytes, int channels, Header& h) {
    auto header = probe(bytes, static_cast<uint64_t>(channels) * sizeof(T));
    if (!header) return std::unexpected(header.error());
    int w = 0, hh = 0, n = 0;
    T* px = nullptr;
    if constexpr (sizeof(T) == 2)
        px = stbi_load_16_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &hh, &n, channels);
    else
        px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &hh, &n, channels);
    if (!px) return fail(reason());
    h = Header{w, hh};
    // The pixels are copied because stb owns px, which has to go back through stbi_image_free.
    std::vector<T> out(px, px + static_cast<size_t>(w) * static_cast<size_t>(hh) * static_cast<size_t>(channels));
    stbi_image_free(px);
    return out;
}

// stb calls this repeatedly with pieces of the encoded file; context is the vector that
// encode_rgba8 passes in.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

Result<Rgba8Image> decode_rgba8(std::span<const uint8_t> bytes) {
    Header h;
    auto px = decode_as<uint8_t>(bytes, 4, h);
    if (!px) return std::unexpected(px.error());
    return Rgba8Image{static_cast<uint32_t>(h.width), static_cast<uint32_t>(h.height), std::move(*px)};
}

Result<Rgb8Image> decode_rgb8(std::span<const uint8_t> bytes) {
    Header h;
    auto px = decode_as<uint8_t>(bytes, 3, h);
    if (!px) return std::unexpected(px.error());
    return Rgb8Image{static_cast<uint32_t>(h.width), static_cast<uint32_t>(h.height), std::move(*px)};
}

Result<Grey16Image> decode_grey16(std::span<const uint8_t> bytes) {
    Header h;
    // Asking for one channel makes stb reduce colour files to their luminance.
    auto px = decode_as<uint16_t>(bytes, 1, h);
    if (!px) return std::unexpected(px.error());
    return Grey16Image{static_cast<uint32_t>(h.width), static_cast<uint32_t>(h.height), std::move(*px)};
}

Result<ImageFileKind> kind_for_path(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: in "maps.v2/earth" the dot is at 4 and the
    // slash at 7, so the name has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return failf("no image format for '{}': the name has no extension", path);
    std::string ext = path.substr(dot + 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values.
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "png") return ImageFileKind::Png;
    if (ext == "jpg" || ext == "jpeg") return ImageFileKind::Jpeg;
    return failf("no image format for '{}': extension '{}' is not png, jpg or jpeg", path, ext);
}

Result<std::vector<uint8_t>> encode_rgba8(const Rgba8Image& image, ImageFileKind kind, int jpeg_quality) {
    // stb gets only a pointer and dimensions, so a short pixel vector would be read past its end
    // without this check.
    const size_t expected = static_cast<size_t>(image.width) * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.pixels.size() != expected)
        return failf("image {}×{} holds {} bytes instead of {}", image.width, image.height, image.pixels.size(),
                     expected);
    // The PNG row stride w * 4 is passed as an int, hence the tighter limit on width.
    if (image.width > static_cast<uint32_t>(INT_MAX / 4) || image.height > static_cast<uint32_t>(INT_MAX))
        return fail("image too large to encode");
    std::vector<uint8_t> out;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    int ok = 0;
    if (kind == ImageFileKind::Png) {
        ok = stbi_write_png_to_func(append_bytes, &out, w, h, 4, image.pixels.data(), w * 4);
    } else {
        ok = stbi_write_jpg_to_func(append_bytes, &out, w, h, 4, image.pixels.data(), jpeg_quality);
    }
    if (!ok) return fail("image encoder failed");
    return out;
}

Result<void> write_image(const std::string& path, const Rgba8Image& image) {
    auto kind = kind_for_path(path);
    if (!kind) return std::unexpected(kind.error());
    auto bytes = encode_rgba8(image, *kind);
    if (!bytes) return std::unexpected(bytes.error().context(fmt::format("encoding '{}'", path)));
    // Opening truncates the old file, so the extension check and the encoding come first: if
    // either fails, the old file is left as it was.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return failf("cannot open '{}' for writing", path);
    file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the buffered bytes; the check comes after it so that a late write error is
    // noticed too.
    file.close();
    if (!file) return failf("cannot write '{}'", path);
    return {};
}

uint32_t full_mip_count(uint32_t width, uint32_t height) {
    // The 1 keeps an empty size at one level. For 1000×500 the edge is 1000, whose bit width is
    // 10, so there are 10 levels.
    const uint32_t edge = std::max({width, height, 1u});
    return static_cast<uint32_t>(std::bit_width(edge));
}

}  // namespace vesk::texture

namespace vesk::texture {

Rgba8Image half_level_truncating(const Rgba8Image& src) {
    const uint32_t w = src.width, h = src.height;
    Rgba8Image out{std::max(w / 2, 1u), std::max(h / 2, 1u), {}};
    out.pixels.resize(size_t{out.width} * out.height * 4);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            // The clamp matters when an edge is 1: both samples then read the same column. With an
            // odd width such as 5, the output has 2 columns reading 0 to 3, and column 4 is
            // dropped. The source must not be empty, since w - 1 would wrap.
            const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (uint32_t c = 0; c < 4; ++c) {
                auto at = [&](uint32_t px, uint32_t py) { return uint32_t{src.pixels[(size_t{py} * w + px) * 4 + c]}; };
                out.pixels[(size_t{y} * out.width + x) * 4 + c] =
                    static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1)) >> 2);
            }
        }
    return out;
}

}  // namespace vesk::texture

/*
 * Turns an in-memory Pack into files on disk: a JSON manifest, a binary index and one .pak file
 * per layer. write_pack makes a single pass over the pages, appending each page's stored bytes to
 * its layer file and a 40-byte record to the index, so true offsets come from how full the layer
 * file already is. Overrides replace single values as they are written and leave the others alone,
 * so a test can spoil one thing at a time.
 */
#include "map_pack/pack_writer.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <zlib.h>
#include <zstd.h>

namespace vesk::testpack {

namespace fs = std::filesystem;

namespace {

// Emits the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Low half first, so all eight bytes come out little-endian too.
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
    put_u32(out, static_cast<uint32_t>(v));
    put_u32(out, static_cast<uint32_t>(v >> 32));
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

uint32_t crc32_of(const std::vector<uint8_t>& bytes) {
    // crc32 with a null buffer returns the starting value, and crc32_z takes a size_t length, so
    // large inputs are not cut to 32 bits.
    return static_cast<uint32_t>(::crc32_z(::crc32(0L, Z_NULL, 0), bytes.data(), bytes.size()));
}

std::vector<uint8_t> zstd_frame(const std::vector<uint8_t>& bytes, int level) {
    // The bound is the worst case for this input size, so the frame always fits; the buffer is cut
    // to the real length afterwards.
    std::vector<uint8_t> out(ZSTD_compressBound(bytes.size()));
    size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), level);
    // zstd reports errors through the returned size, so n is no length until this test has passed.
    if (ZSTD_isError(n)) throw std::runtime_error(ZSTD_getErrorName(n));
    out.resize(n);
    return out;
}

// Repeats texel across the page. It must not be empty, since its size is the divisor, and should
// be as long as one texel of the layer or the pattern drifts from texel to texel.
std::vector<uint8_t> uniform_page(LayerKind layer, const std::vector<uint8_t>& texel) {
    std::vector<uint8_t> page(page_length(layer));
    for (size_t i = 0; i < page.size(); i++) page[i] = texel[i % texel.size()];
    return page;
}

std::vector<uint8_t> height_page(const std::function<uint16_t(uint32_t, uint32_t)>& fn) {
    std::vector<uint8_t> page(page_length(LayerKind::Height));
    for (uint32_t row = 0; row < PAGE_SIZE; row++) {
        for (uint32_t col = 0; col < PAGE_SIZE; col++) {
            uint16_t code = fn(col, row);
            // Row-major with two bytes a texel: for pages 512 wide, column 3 of row 1 starts at
            // byte (512 + 3) * 2 = 1030.
            size_t o = (size_t(row) * PAGE_SIZE + col) * 2;
            page[o] = static_cast<uint8_t>(code);
            page[o + 1] = static_cast<uint8_t>(code >> 8);
        }
    }
    return page;
}

Page page(VeskTileKey key, std::vector<uint8_t> data, uint8_t codec) {
    Page p;
    p.key = key;
    p.data = std::move(data);
    p.codec = codec;
    return p;
}

Pack uniform_lod0_pack(uint16_t height_code, std::vector<uint8_t> color, uint8_t luma, std::vector<uint8_t> masks) {
    Pack pack;
    const auto height = uniform_page(LayerKind::Height, {uint8_t(height_code), uint8_t(height_code >> 8)});
    const auto col = uniform_page(LayerKind::Color, color);
    const auto lu = uniform_page(LayerKind::Luma, {luma});
    const auto ma = uniform_page(LayerKind::Masks, masks);
    for (uint8_t face = 0; face < 6; face++) {
        pack.pages.push_back(page({face, 0, 0, 0, 0}, col));
        pack.pages.push_back(page({face, 1, 0, 0, 0}, lu));
        pack.pages.push_back(page({face, 2, 0, 0, 0}, height));
        pack.pages.push_back(page({face, 3, 0, 0, 0}, ma));
    }
    return pack;
}

void write_pack(const fs::path& folder, const Pack& pack) {
    fs::create_directories(folder);
    {
        std::string text = pack.manifest.dump();
        write_file(folder / (pack.stem + ".manifest.json"), std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::array<std::vector<uint8_t>, LAYER_COUNT> layers;
    for (size_t l = 0; l < LAYER_COUNT; l++) {
        auto& f = layers[l];
        // The header is 16 bytes, zero apart from the magic and byte 12, so a layer's first page
        // lands at offset 16.
        f.assign(16, 0);
        std::memcpy(f.data(), "TVPK1PAK", 8);
        f[12] = pack.layer_byte[l];
    }
    std::vector<uint8_t> index(8);
    std::memcpy(index.data(), "TVPKIDX1", 8);
    put_u32(index, 0);
    put_u32(index, pack.count_override.value_or(static_cast<uint32_t>(pack.pages.size())));
    for (const Page& p : pack.pages) {
        // An override wins over the codec, so the codec byte may disagree with the bytes. Without
        // one, codec 1 compresses and any other value stores the data as it is.
        std::vector<uint8_t> stored =
            p.stored_override ? *p.stored_override : (p.codec == 1 ? zstd_frame(p.data) : p.data);
        // An out-of-range layer has no file of its own: its bytes go to the first one, while the
        // record keeps the odd number.
        auto& file = layers[p.key.layer < LAYER_COUNT ? p.key.layer : 0];
        uint64_t offset = file.size();
        file.insert(file.end(), stored.begin(), stored.end());
        index.push_back(p.key.face);
        index.push_back(p.key.layer);
        index.push_back(p.key.lod);
        index.push_back(p.codec);
        put_u32(index, p.key.x);
        put_u32(index, p.key.y);
        put_u64(index, p.offset_override.value_or(offset));
        // The stored length follows the bytes really written, while the decoded length and CRC
        // still describe p.data even when stored_override replaced them.
        put_u32(index, p.stored_len_override.value_or(static_cast<uint32_t>(stored.size())));
        put_u32(index, p.decoded_len_override.value_or(static_cast<uint32_t>(p.data.size())));
        put_u32(index, p.crc_override.value_or(crc32_of(p.data)));
        put_u64(index, 0);
    }
    // Runs after all records are in, so it can cut through a record or add zero bytes behind the
    // last.
    if (pack.index_size_override) index.resize(*pack.index_size_override, 0);
    write_file(folder / (pack.stem + ".index"), index);
    const char* names[LAYER_COUNT] = {"color", "luma", "height", "masks", "micro"};
    for (size_t l = 0; l < LAYER_COUNT; l++) write_file(folder / (pack.stem + "_" + names[l] + ".pak"), layers[l]);
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vesk-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the string must be writable and holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(path_, ec);
}

}  // namespace vesk::testpack

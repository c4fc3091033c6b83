#pragma once
// Test-only map pack writer: manifest, index, the five layer files, raw and zstd pages with
// correct CRC-32, plus knobs to break any of them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "map_pack/pack.h"

namespace vesk::testpack {

struct Page {
    VeskTileKey key;
    std::vector<uint8_t> data;  // decoded bytes
    uint8_t codec = 1;          // 0 raw, 1 zstd
    // Corruptions written into the index or the layer file instead of the true values.
    std::optional<std::vector<uint8_t>> stored_override;
    std::optional<uint32_t> stored_len_override;
    std::optional<uint32_t> decoded_len_override;
    std::optional<uint32_t> crc_override;
    std::optional<uint64_t> offset_override;
};

// A page with its true sizes and checksum.
Page page(VeskTileKey key, std::vector<uint8_t> data, uint8_t codec = 1);

struct Pack {
    std::string stem = "mars";
    nlohmann::json manifest = {{"pack_version", 1}, {"page_size", 512}};
    std::vector<Page> pages;
    std::optional<uint32_t> count_override;            // N written in the index header
    std::optional<size_t> index_size_override;         // index cut or padded to this many bytes
    std::array<uint8_t, LAYER_COUNT> layer_byte{0, 1, 2, 3, 4};  // byte 12 of each layer file
};

// Writes the pack's files into folder (created when missing).
void write_pack(const std::filesystem::path& folder, const Pack& pack);

uint32_t crc32_of(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> zstd_frame(const std::vector<uint8_t>& bytes, int level = 3);

// A decoded page of the layer with every texel set to the same bytes.
std::vector<uint8_t> uniform_page(LayerKind layer, const std::vector<uint8_t>& texel);
// A height page whose code at (column, row) comes from fn.
std::vector<uint8_t> height_page(const std::function<uint16_t(uint32_t col, uint32_t row)>& fn);

// Lod-0 pages of colour, luma, height and masks on all six faces, uniform per layer.
Pack uniform_lod0_pack(uint16_t height_code, std::vector<uint8_t> color = {120, 80, 40}, uint8_t luma = 128,
                       std::vector<uint8_t> masks = {0, 0, 7, 255});

// A fresh folder under the system temp folder, removed with everything in it at scope end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace vesk::testpack

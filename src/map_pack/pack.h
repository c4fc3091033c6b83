#pragma once
// The map pack: global layers as 512 × 512 pages on the six faces of a cube map, one page
// index in memory, pages read on request from any thread. Packs come from outside the
// program, so every size taken from the index is checked before it is used.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "core/smart_ptr.h"
#include "map_pack/pack_ref.h"

namespace vesk {

enum class PageCodec : uint8_t { Raw = 0, Zstd = 1 };

struct PageEntry {
    VeskTileKey key;
    uint64_t offset = 0;
    uint32_t stored_len = 0;
    uint32_t decoded_len = 0;
    uint32_t crc32 = 0;
    uint8_t codec = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const noexcept;
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct LayerFile {
    FileHandle file;
    std::mutex mutex;  // one seek + read at a time
};

struct VeskPack {
    std::string folder;
    std::string stem;
    nlohmann::json manifest;
    std::unordered_map<VeskTileKey, PageEntry, VeskTileKeyHash> pages;
    mutable std::array<LayerFile, LAYER_COUNT> layer_files;
    // Set once by the world start; reads on that thread are counted while counting is on.
    std::atomic<std::thread::id> main_thread{};
    mutable std::atomic<uint32_t> main_thread_reads{0};
    std::atomic<bool> count_main_thread_reads{false};
    float min_m = -11000.0f;
    float max_m = 22000.0f;
    // On for every opened pack, so corrupted pages are reported instead of used.
    std::atomic<bool> verify_crc{true};
    std::array<uint8_t, LAYER_COUNT> max_lod{};

    static Result<VeskPackRef> open(const std::string& folder);
    static Result<FileHandle> open_layer_file(const std::string& folder, const std::string& stem, uint8_t layer);

    // The decoded page, owned by the caller. Safe from any number of threads.
    Result<std::vector<uint8_t>> read_page(const VeskTileKey& key) const;

    // Remembers the calling thread as the main thread; only the first call counts.
    void set_main_thread(std::thread::id id);

    uint8_t layer_max_lod(LayerKind layer) const { return max_lod[static_cast<size_t>(layer)]; }
};

}  // namespace vesk

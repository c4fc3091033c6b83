#pragma once
// The map pack: global layers as 512 × 512 pages on the six faces of a cube map, one page
// index in memory, pages read on request from any thread. Packs come from outside the
// program, so every size taken from the index is checked before it is used.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "core/smart_ptr.h"
#include "map_pack/pack_ref.h"

struct ZSTD_DCtx_s;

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

// The zstd decompression contexts of one pack's page reads. A read takes one and gives it
// back, so there are as many as reads have ever run at once (one per reading thread at most),
// each made once and kept for the pack's life.
class DecoderPool {
public:
    DecoderPool() = default;
    ~DecoderPool();
    DecoderPool(const DecoderPool&) = delete;
    DecoderPool& operator=(const DecoderPool&) = delete;

    // A context for one decompression, given back when it goes.
    class Lease {
    public:
        Lease(DecoderPool& pool, ZSTD_DCtx_s* context) : pool_(pool), context_(context) {}
        ~Lease() { pool_.give_back(context_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ZSTD_DCtx_s* get() const { return context_; }

    private:
        DecoderPool& pool_;
        ZSTD_DCtx_s* context_;
    };
    // None when the system has no memory for a new context.
    std::optional<Lease> take();
    // Contexts made so far.
    size_t made() const;

private:
    void give_back(ZSTD_DCtx_s* context);
    mutable std::mutex mutex_;
    std::vector<ZSTD_DCtx_s*> idle_;
    size_t made_ = 0;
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
    mutable DecoderPool decoders;

    static Result<VeskPackRef> open(const std::string& folder);
    static Result<FileHandle> open_layer_file(const std::string& folder, const std::string& stem, uint8_t layer);

    // The decoded page, owned by the caller. Safe from any number of threads.
    Result<std::vector<uint8_t>> read_page(const VeskTileKey& key) const;

    // Remembers the calling thread as the main thread; only the first call counts.
    void set_main_thread(std::thread::id id);

    uint8_t layer_max_lod(LayerKind layer) const { return max_lod[static_cast<size_t>(layer)]; }
};

}  // namespace vesk

#pragma once
// Decoded map-pack pages kept in memory under a byte budget, least recently used evicted.
// Every user makes its own cache; one mutex guards all of it, held only briefly.

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/smart_ptr.h"
#include "map_pack/pack_ref.h"

namespace vesk {

// A decoded page; stays valid for its holder after the cache evicts it.
using SharedPage = std::shared_ptr<const std::vector<uint8_t>>;

inline constexpr uint64_t MIB = 1024 * 1024;

class TileCache {
public:
    static TileCache create(uint64_t budget_bytes) { return TileCache(budget_bytes); }

    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    SharedPage get(const VeskTileKey& key);
    SharedPage insert(const VeskTileKey& key, std::vector<uint8_t> bytes);

    struct Stats {
        uint64_t bytes_total = 0;
        uint64_t tick = 0;
        uint64_t hits = 0;
        uint64_t misses = 0;
        uint64_t entries = 0;
    };
    Stats stats() const;
    // The use stamp of a cached key, none when absent (does not count as a use).
    std::optional<uint64_t> last_use(const VeskTileKey& key) const;
    uint64_t budget_bytes() const { return budget_bytes_; }

private:
    explicit TileCache(uint64_t budget_bytes) : budget_bytes_(budget_bytes) {}

    struct Entry {
        SharedPage page;
        uint64_t last_use = 0;
    };

    mutable std::mutex mutex_;
    std::unordered_map<VeskTileKey, Entry, VeskTileKeyHash> entries_;
    uint64_t bytes_total_ = 0;
    uint64_t tick_ = 0;
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
    const uint64_t budget_bytes_;
};

}  // namespace vesk

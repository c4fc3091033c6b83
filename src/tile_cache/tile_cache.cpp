/*
 * Maps tile keys to shared pages and stamps each use with a counter, which orders the pages for
 * eviction. A lookup only reads; after a miss the caller decodes the page and inserts it, and
 * insertion evicts until the total fits the budget.
 */
#include "tile_cache/tile_cache.h"

namespace vesk {

SharedPage TileCache::get(const VeskTileKey& key) {
    std::lock_guard lock(mutex_);
    tick_++;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        misses_++;
        return nullptr;
    }
    it->second.last_use = tick_;
    hits_++;
    return it->second.page;
}

SharedPage TileCache::insert(const VeskTileKey& key, std::vector<uint8_t> bytes) {
    auto page = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    std::lock_guard lock(mutex_);
    tick_++;
    auto [it, fresh] = entries_.try_emplace(key);
    // An existing key is replaced, so its old size must leave the total first.
    if (!fresh) bytes_total_ -= it->second.page->size();
    it->second = Entry{page, tick_};
    bytes_total_ += page->size();
    // The new page is never evicted, even when it alone exceeds the budget: with a budget of 10,
    // inserting 12 bytes empties out everything else and stays.
    while (bytes_total_ > budget_bytes_ && entries_.size() >= 2) {
        auto victim = entries_.end();
        for (auto e = entries_.begin(); e != entries_.end(); ++e) {
            if (e->first == key) continue;
            if (victim == entries_.end() || e->second.last_use < victim->second.last_use) victim = e;
        }
        if (victim == entries_.end()) break;
        bytes_total_ -= victim->second.page->size();
        entries_.erase(victim);
    }
    return page;
}

TileCache::Stats TileCache::stats() const {
    std::lock_guard lock(mutex_);
    return {bytes_total_, tick_, hits_, misses_, entries_.size()};
}

std::optional<uint64_t> TileCache::last_use(const VeskTileKey& key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second.last_use;
}

}  // namespace vesk

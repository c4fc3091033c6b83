/*
 * Drives the tile cache through its byte budget, its use counter and its sharing of pages. Each
 * insert or lookup advances one counter, and the page with the oldest stamp goes first when the
 * total exceeds the budget. Pages are handed out as shared pointers, so eviction drops only the
 * cache's own hold on them. The last test has eight threads do this at once and then checks that
 * the totals still add up.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tile_cache/tile_cache.h"

using namespace vesk;

namespace {

// Only one field varies, so distinct numbers give distinct keys.
VeskTileKey key(uint32_t x) { return {0, 2, 0, x, 0}; }
std::vector<uint8_t> bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

}  // namespace

TEST(TileCache, OneByteBudgetKeepsOnlyTheNewest) {
    TileCache c = TileCache::create(1);
    for (uint32_t i = 0; i < 5; i++) c.insert(key(i), bytes(10 + i, uint8_t(i)));
    auto s = c.stats();
    EXPECT_EQ(s.entries, 1u);
    // The last page has 10 + 4 = 14 bytes and stays although the budget is 1: the newest page is
    // not evicted to make room for itself.
    EXPECT_EQ(s.bytes_total, 14u);
    ASSERT_TRUE(c.get(key(4)));
    EXPECT_FALSE(c.get(key(3)));
}

TEST(TileCache, ReinsertingAKeyCountsItsBytesOnce) {
    TileCache c = TileCache::create(1000);
    c.insert(key(1), bytes(100, 1));
    auto second = c.insert(key(1), bytes(60, 2));
    auto s = c.stats();
    EXPECT_EQ(s.entries, 1u);
    EXPECT_EQ(s.bytes_total, 60u);
    EXPECT_EQ((*c.get(key(1)))[0], 2);
    EXPECT_EQ(c.get(key(1)), second);  // the same shared page, not a copy
}

TEST(TileCache, MissesAdvanceTheUseCounter) {
    TileCache c = TileCache::create(1000);
    c.insert(key(1), bytes(1, 0));  // tick 1
    EXPECT_FALSE(c.get(key(2)));    // tick 2, a miss
    c.insert(key(3), bytes(1, 0));  // tick 3
    // Reading `last_use` or `stats` does not advance the counter, or the tick below would be more
    // than 4.
    EXPECT_EQ(c.last_use(key(1)), 1u);
    EXPECT_EQ(c.last_use(key(3)), 3u);
    EXPECT_TRUE(c.get(key(1)));
    auto s = c.stats();
    EXPECT_EQ(s.hits, 1u);
    EXPECT_EQ(s.misses, 1u);
    EXPECT_EQ(s.tick, 4u);
    EXPECT_EQ(c.last_use(key(1)), 4u);
}

TEST(TileCache, EvictsTheLeastRecentlyUsedPage) {
    TileCache c = TileCache::create(30);
    c.insert(key(1), bytes(10, 1));
    c.insert(key(2), bytes(10, 2));
    c.insert(key(3), bytes(10, 3));
    c.get(key(1));                   // 2 is now the oldest
    c.insert(key(4), bytes(10, 4));  // 40 > 30: one eviction
    EXPECT_TRUE(c.get(key(1)));
    EXPECT_FALSE(c.get(key(2)));
    EXPECT_TRUE(c.get(key(3)));
    EXPECT_TRUE(c.get(key(4)));
    EXPECT_EQ(c.stats().bytes_total, 30u);
    // A page bigger than the whole budget still stays, alone.
    c.insert(key(5), bytes(100, 5));
    EXPECT_EQ(c.stats().entries, 1u);
    EXPECT_EQ(c.stats().bytes_total, 100u);
}

TEST(TileCache, HeldPageOutlivesEviction) {
    TileCache c = TileCache::create(1);
    SharedPage held = c.insert(key(1), bytes(64, 7));
    c.insert(key(2), bytes(64, 8));
    EXPECT_FALSE(c.get(key(1)));
    ASSERT_EQ(held->size(), 64u);
    EXPECT_EQ((*held)[63], 7);
}

TEST(TileCache, ConcurrentReadersSeeConsistentPages) {
    TileCache c = TileCache::create(40 * 256);  // room for 40 of 64 keys: evictions under load
    std::atomic<int> wrong{0};
    std::atomic<uint64_t> gets{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; t++) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 4000; i++) {
                    // 7 shares no factor with 64, so each thread passes through all 64 keys every
                    // 64 rounds, and t * 13 starts each at another key.
                    uint32_t k = static_cast<uint32_t>((i * 7 + t * 13) % 64);
                    gets++;
                    SharedPage p = c.get(key(k));
                    // Two threads can miss the same key and both insert it; the bytes depend on
                    // the key alone, so either page is right.
                    if (!p) p = c.insert(key(k), bytes(256, uint8_t(k)));
                    if (p->size() != 256 || (*p)[0] != k || (*p)[255] != k) wrong++;
                }
            });
        }
    }
    EXPECT_EQ(wrong.load(), 0);
    auto s = c.stats();
    // A get counts as one hit or one miss, and an insert as neither.
    EXPECT_EQ(s.hits + s.misses, gets.load());
    EXPECT_LE(s.bytes_total, 40u * 256u);
    EXPECT_EQ(s.bytes_total, s.entries * 256);
}

// Terrain and map pack: the height query every frame and tick leans on, page reads against
// plain zstd decompression of the same frames, and layer samples from a warm cache.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include <zstd.h>

#include "terrain/terrain.h"
#include "tile_cache/tile_cache.h"
#include "map_layers/sampling.h"
#include "map_pack/pack.h"

// The tests' pack writer builds the bench's packs too (the game itself only reads packs).
#include "../tests/map_pack/pack_writer.cpp"

using namespace vesk;

namespace {

// Spreads n unit vectors evenly over the sphere on a golden-angle spiral. Equal steps in y cover
// equal areas, and the half-step offset keeps points off the poles: for n = 4096 the first y is 1
// - 1/4096. With n = 0 the loop does not run and the list is empty.
std::vector<DVec3> directions(size_t n) {
    std::vector<DVec3> dirs;
    for (size_t i = 0; i < n; i++) {
        double a = static_cast<double>(i) * 2.399963229728653, y = 1.0 - 2.0 * (static_cast<double>(i) + 0.5) / n;
        // The radius of the circle at height y, which gives each vector length 1.
        double r = std::sqrt(1.0 - y * y);
        dirs.push_back(DVec3(r * std::sin(a), y, r * std::cos(a)));
    }
    return dirs;
}

// The function-local static is built on the first call and shared afterwards. The library may run
// a benchmark function several times while it settles the iteration count, and this avoids a
// rebuild each time.
const Terrain& built_terrain() {
    static const Terrain t = [] {
        const uint64_t w = 2048, h = 1024;
        std::vector<float> g(w * h);
        for (uint64_t r = 0; r < h; r++)
            for (uint64_t c = 0; c < w; c++)
                g[r * w + c] = static_cast<float>(3000.0 * std::sin(c * 0.01) * std::cos(r * 0.013) + (c * r % 97));
        return Terrain::build(normalize(DVec3(0.3, 0.2, 0.9)), std::move(g), w, h, 42, TerrainParams{});
    }();
    return t;
}

void BM_TerrainHeightAt(benchmark::State& state) {
    const Terrain& t = built_terrain();
    const auto dirs = directions(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.height_at(dirs[i]));
        // The mask wraps the index only because 4096 is a power of two: 4095 + 1 becomes 0. It
        // must change together with the count passed to directions.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TerrainHeightAt);

// A pack of 24 lod-1 height pages with terrain-like, compressible content.
struct BenchPack {
    // Declared before pack so that it is destroyed after it: members are destroyed in reverse
    // order, and the pack was opened from this directory.
    testpack::TempDir dir;
    VeskPackRef pack;
    std::vector<VeskTileKey> keys;
    std::vector<std::vector<uint8_t>> frames;
};

// The first call fills b through the initialiser of written, which runs once; later calls return
// the same pack. keys[i] and frames[i] describe the same page, so the page read and the plain
// decompression work on equal content in equal order.
BenchPack& bench_pack() {
    static BenchPack b;
    static const bool written = [] {
        testpack::Pack p;
        for (uint8_t face = 0; face < 6; face++) {
            // One uniform lod-0 page per face goes into the pack but not into keys, so it is never
            // timed.
            p.pages.push_back(testpack::page({face, 2, 0, 0, 0}, testpack::uniform_page(LayerKind::Height, {0, 128})));
            for (uint32_t y = 0; y < 2; y++)
                for (uint32_t x = 0; x < 2; x++) {
                    auto data = testpack::height_page([&](uint32_t c, uint32_t r) {
                        // Adding 512 per tile continues the waves across tile borders: column 0 of
                        // tile x = 1 is evaluated at 512. Values stay between 22000 and 38022,
                        // inside the 16-bit range.
                        double v = 30000 + 8000 * std::sin((c + 512 * x) * 0.02 + face) * std::cos((r + 512 * y) * 0.017);
                        return static_cast<uint16_t>(v + ((c * 7 + r * 13) % 23));
                    });
                    // The frame must be compressed first, because data is moved into the pack page
                    // two statements below.
                    b.frames.push_back(testpack::zstd_frame(data));
                    b.keys.push_back({face, 2, 1, x, y});
                    p.pages.push_back(testpack::page(b.keys.back(), std::move(data)));
                }
        }
        testpack::write_pack(b.dir.path(), p);
        b.pack = *VeskPack::open(b.dir.str());
        return true;
    }();
    (void)written;
    return b;
}

void BM_ReadPage(benchmark::State& state) {
    BenchPack& b = bench_pack();
    size_t i = 0;
    for (auto _ : state) {
        auto page = b.pack->read_page(b.keys[i]);
        benchmark::DoNotOptimize(page->data());
        i = (i + 1) % b.keys.size();
    }
    // Counts uncompressed bytes, as the plain zstd benchmark does, so the two rates can be
    // compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page_length(LayerKind::Height));
}
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMicrosecond);

void BM_PlainZstdDecompress(benchmark::State& state) {
    BenchPack& b = bench_pack();
    size_t i = 0;
    for (auto _ : state) {
        // Allocating and zeroing the output buffer happens inside the loop and is part of the
        // measured time.
        std::vector<uint8_t> out(page_length(LayerKind::Height));
        size_t n = ZSTD_decompress(out.data(), out.size(), b.frames[i].data(), b.frames[i].size());
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % b.frames.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page_length(LayerKind::Height));
}
BENCHMARK(BM_PlainZstdDecompress)->Unit(benchmark::kMicrosecond);

void BM_SampleHeightWarmCache(benchmark::State& state) {
    BenchPack& b = bench_pack();
    TileCache cache = TileCache::create(64 * MIB);
    const auto dirs = directions(4096);
    // The untimed pass samples the very directions the loop will use, so page loading is done
    // before timing starts.
    for (const DVec3& d : dirs) (void)map_layers::sample_height(*b.pack, cache, d, 1);
    size_t i = 0;
    for (auto _ : state) {
        auto h = map_layers::sample_height(*b.pack, cache, dirs[i], 1);
        benchmark::DoNotOptimize(*h);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SampleHeightWarmCache);

void BM_SampleGroundWarmCache(benchmark::State& state) {
    // Static, like the pack, so repeated runs of this function write and open it once. It comes
    // before the pack so that it is destroyed later. The cache is not static: each run creates and
    // warms its own.
    static testpack::TempDir dir;
    static VeskPackRef pack = [] {
        testpack::write_pack(dir.path(), testpack::uniform_lod0_pack(30000));
        return *VeskPack::open(dir.str());
    }();
    TileCache cache = TileCache::create(64 * MIB);
    const auto dirs = directions(4096);
    for (const DVec3& d : dirs) (void)map_layers::sample_ground(*pack, cache, d, 0);
    size_t i = 0;
    for (auto _ : state) {
        auto g = map_layers::sample_ground(*pack, cache, dirs[i], 0);
        benchmark::DoNotOptimize(g->bare);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SampleGroundWarmCache);

}  // namespace

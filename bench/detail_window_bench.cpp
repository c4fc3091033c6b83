// Detail windows built from a generated pack: cold (a fresh tile cache per build) and warm
// (the worker's cache kept, as between its successive windows). A warm build should fit the
// worker's 0.7 s request debounce.
#include <benchmark/benchmark.h>

#include <numbers>

#include "map_pack/pack_writer.h"
#include "planet_lod/detail_window.h"
#include "planet_lod/detail_window_worker.h"

namespace {

using namespace vesk;

struct GeneratedPack {
    testpack::TempDir dir;
    std::shared_ptr<VeskPack> pack;
    GeneratedPack() {
        testpack::write_pack(dir.path(), testpack::uniform_lod0_pack(30000));
        pack = *VeskPack::open(dir.str());
    }
};

GeneratedPack& generated() {
    static GeneratedPack p;
    return p;
}

const DVec3 FOCUS = [] {
    const double la = 15.0 * std::numbers::pi / 180.0, lo = 20.0 * std::numbers::pi / 180.0;
    return DVec3(std::cos(la) * std::sin(lo), std::sin(la), std::cos(la) * std::cos(lo));
}();

void BM_DetailWindowCold(benchmark::State& state) {
    const GeneratedPack& g = generated();
    for (auto _ : state) {
        TileCache cache = TileCache::create(planet_lod::WORKER_CACHE_BYTES);
        benchmark::DoNotOptimize(planet_lod::build_detail_window(*g.pack, cache, FOCUS, 300.0));
    }
}
BENCHMARK(BM_DetailWindowCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DetailWindowWarm(benchmark::State& state) {
    const GeneratedPack& g = generated();
    TileCache cache = TileCache::create(planet_lod::WORKER_CACHE_BYTES);
    planet_lod::build_detail_window(*g.pack, cache, FOCUS, 300.0);
    for (auto _ : state) benchmark::DoNotOptimize(planet_lod::build_detail_window(*g.pack, cache, FOCUS, 300.0));
}
BENCHMARK(BM_DetailWindowWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

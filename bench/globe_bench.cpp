// The globe's start-up and per-rebuild costs: one cap build over a built relief at 600 m
// and at 20 km (the worker's job while the camera pans), and the bake of one bump volume.

#include <benchmark/benchmark.h>

#include <cmath>

#include "globe/globe_cap.h"
#include "globe/normal_volume.h"

using namespace vesk;

namespace {

// A built, non-flat terrain with mip levels, as a world start makes one.
const Terrain& relief() {
    static const Terrain t = [] {
        const uint64_t w = 2048, h = 1024;
        std::vector<float> g(w * h);
        for (uint64_t r = 0; r < h; ++r)
            for (uint64_t c = 0; c < w; ++c)
                g[r * w + c] = static_cast<float>(3000.0 * std::sin(c * 0.01) * std::cos(r * 0.013) + (c * r % 97));
        return Terrain::build(normalize(DVec3(0.3, 0.2, 0.9)), std::move(g), w, h, 42, TerrainParams{});
    }();
    return t;
}

void BM_GlobeCapBuild(benchmark::State& state) {
    const Terrain& terrain = relief();
    const DVec3 focus = normalize(DVec3(0.3299265994965099, 0.25894239172604866, 0.907798037402518));
    const double altitude = static_cast<double>(state.range(0));
    for (auto _ : state) {
        globe::GlobeCap cap = globe::GlobeCap::build(terrain, focus, altitude, 16.0f / 9.0f, 0.45378559827804565f);
        benchmark::DoNotOptimize(cap.vertices.data());
    }
    state.SetLabel(altitude < 1000 ? "600 m" : "20 km");
}
BENCHMARK(BM_GlobeCapBuild)->Arg(600)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_BumpVolumeBake(benchmark::State& state) {
    const auto octaves = globe::volume_octaves(0.09375, 0.375, 6.0);
    for (auto _ : state) {
        globe::BakedVolume v = globe::bake_volume_texels(octaves);
        benchmark::DoNotOptimize(v.levels.data());
    }
}
BENCHMARK(BM_BumpVolumeBake)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// World creation and the procedural queries of the world from a seed: creation, deposit
// generation, the rock field, cell buildability and the landing-site search.

#include <benchmark/benchmark.h>

#include <cmath>

#include "scatter/rocks.h"
#include "simulation/production/deposits.h"
#include "simulation/simulation.h"
#include "terrain/terrain.h"

using namespace vesk;

namespace {

const glm::vec3 SITE{0.35f, 0.25f, 0.9f};
// The same direction as SITE in double precision and at unit length, as the offsets and the
// surface point HERE * R need.
const DVec3 HERE = normalize(DVec3(0.35, 0.25, 0.9));

void BM_WorldCreate(benchmark::State& state) {
    const auto per_side = static_cast<uint64_t>(state.range(0));
    uint64_t seed = 1;
    for (auto _ : state) {
        // The seed changes each pass, so the time is a mean over different worlds and not the cost
        // of a single one.
        Simulation sim = Simulation::create(per_side, seed++, SITE);
        benchmark::DoNotOptimize(sim.units.normal.data());
    }
    // Computed from the argument, not counted: 0 a side reports 1 unit, 2500 a side reports 5000.
    state.counters["units"] = static_cast<double>(per_side == 0 ? 1 : 2 * per_side);
}
BENCHMARK(BM_WorldCreate)->Arg(0)->Arg(3)->Arg(100)->Arg(2500)->Unit(benchmark::kMicrosecond);

void BM_GenerateDeposits(benchmark::State& state) {
    const double radius_m = static_cast<double>(state.range(0));
    size_t found = 0;
    uint64_t seed = 7;
    for (auto _ : state) {
        const auto list = simulation::generate_deposits(seed++, HERE, radius_m / R);
        // Seeds differ between passes, so the counter reports the last pass only, not a mean.
        found = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["deposits"] = static_cast<double>(found);
}
// 900 m (landing-site search), 12 km (AI observation), 110 km (the 241 x 241 cell bound).
BENCHMARK(BM_GenerateDeposits)->Arg(900)->Arg(12000)->Arg(110000)->Unit(benchmark::kMicrosecond);

void BM_GenerateDepositsWithScore(benchmark::State& state) {
    const simulation::CellScoreFn score = [](const DVec3& p) {
        // The first value follows position: x of a unit vector runs from -1 to 1 and maps to 0 to
        // 1, so at HERE, where x is about 0.35, it is about 0.675.
        return simulation::CellScore{static_cast<float>(0.5 + 0.5 * p.x), 0.1f, 4};
    };
    for (auto _ : state) {
        // Seed and radius are fixed, so each pass repeats the same work. The radius equals the 12
        // km case above, though that one varies its seed.
        const auto list = simulation::generate_deposits(9, HERE, 12000.0 / R, score);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_GenerateDepositsWithScore)->Unit(benchmark::kMicrosecond);

void BM_RocksInRadius(benchmark::State& state) {
    const double radius_m = static_cast<double>(state.range(0));
    size_t found = 0;
    for (auto _ : state) {
        const auto rocks = scatter::rocks_in_radius(42, HERE, radius_m / R);
        found = rocks.size();
        benchmark::DoNotOptimize(rocks.data());
    }
    state.counters["rocks"] = static_cast<double>(found);
}
// Clear points (12 m), build cells (24 m), contact lists (140 m), a long path (1 km), group moves (8.8 km).
BENCHMARK(BM_RocksInRadius)->Arg(12)->Arg(24)->Arg(140)->Arg(1000)->Arg(8800)->Unit(benchmark::kMicrosecond);

void BM_RockNear(benchmark::State& state) {
    const TangentBasis b = tangent_basis(HERE);
    int k = 0;
    for (auto _ : state) {
        // Walks over points up to about 3 km east and north in 3 m steps. The two moduli are
        // different primes, so a pair of offsets returns only after 997 * 991 = 988,027 queries;
        // equal moduli would keep every point on one diagonal.
        const DVec3 p = offset_on_sphere(HERE, b.east, b.north, (k % 997) * 3.0 / R, (k % 991) * 3.0 / R);
        benchmark::DoNotOptimize(scatter::rock_near(42, p));
        k++;
    }
}
BENCHMARK(BM_RockNear)->Unit(benchmark::kNanosecond);

void BM_RockInstances(benchmark::State& state) {
    const Terrain flat = Terrain::flat_terrain();
    size_t count = 0;
    for (auto _ : state) {
        // The request also receives the result, so a new one is made each pass to start without
        // the instances of the last.
        scatter::RockInstanceRequest req;
        req.capacity = 200000;
        req.terrain = &flat;
        req.origin = HERE * R;
        req.near_point = HERE;
        req.near_radius_m = 60.0;
        scatter::rock_instances(42, HERE, 1500.0 / R, req);
        count = req.instances.size();
        benchmark::DoNotOptimize(req.instances.data());
    }
    state.counters["instances"] = static_cast<double>(count);
}
BENCHMARK(BM_RockInstances)->Unit(benchmark::kMicrosecond);

void BM_CellBuildabilityCold(benchmark::State& state) {
    Simulation sim = Simulation::create(0, 3, SITE);
    sim.rock_seed = 42;
    const TangentBasis b = tangent_basis(HERE);
    int32_t i = 0;
    for (auto _ : state) {
        // Each pass asks for a new cell index at a new point, so no answer kept for an earlier
        // cell can serve it. Points lie 900 m apart in rows of 1000: i = 2500 is 450 km east and
        // 1.8 km north.
        const DVec3 p = offset_on_sphere(HERE, b.east, b.north, (i % 1000) * 900.0 / R, (i / 1000) * 900.0 / R);
        benchmark::DoNotOptimize(sim.cell_buildability(i, 0, p));
        i++;
    }
}
BENCHMARK(BM_CellBuildabilityCold)->Unit(benchmark::kMicrosecond);

void BM_FindLandingSiteCold(benchmark::State& state) {
    uint64_t seed = 11;
    for (auto _ : state) {
        // A new world each pass keeps the search cold, but its creation is therefore included in
        // the time.
        Simulation sim = Simulation::create(0, seed, SITE);
        // The increment comes after the value is read, so creation, sim.seed and rock_seed all use
        // the same number: 11 in the first pass, 12 in the next.
        sim.seed = seed++;
        sim.rock_seed = sim.seed;
        benchmark::DoNotOptimize(sim.find_landing_site(HERE, 1500.0));
    }
}
BENCHMARK(BM_FindLandingSiteCold)->Unit(benchmark::kMicrosecond);

}  // namespace

// The main() of vesk_bench lives in audio_bench.cpp.

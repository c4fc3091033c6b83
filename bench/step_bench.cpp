// Stepping a world on flat ground with 500, 2000 and 5000 units ordered in groups.
// Reports microseconds per tick and per unit.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "simulation/simulation.h"
#include "simulation/snapshot.h"

namespace {

using namespace vesk;

DVec3 east_of(const DVec3& p, double m) {
    const DVec3 e = tangent_basis(p).east;
    return normalize(p * std::cos(m / R) + e * std::sin(m / R));
}

// Both sides' units ordered in groups of 50 to points 400 m beyond the other side's site.
Simulation walking_world(uint64_t units) {
    Simulation w = Simulation::create(units / 2, 31, glm::vec3(0.3f, 0.5f, 0.8f));
    for (uint8_t side = 0; side < 2; side++) {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < w.units.size(); i++) {
            if (w.units.faction[i] != side) continue;
            ids.push_back(i);
            if (ids.size() == 50) {
                const DVec3 goal = east_of(w.home_sites[side], side == 0 ? 400.0 : -400.0);
                w.apply(std::vector<Command>{cmd::Select{ids, false}, cmd::Move{goal}});
                ids.clear();
            }
        }
    }
    return w;
}

void BM_Step(benchmark::State& state) {
    const auto units = static_cast<uint64_t>(state.range(0));
    Simulation w = walking_world(units);
    for (auto _ : state) {
        w.step(1.0f / 30.0f);
        benchmark::DoNotOptimize(w.tick);
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["us_per_tick"] =
        benchmark::Counter(ticks * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["us_per_unit"] = benchmark::Counter(ticks * static_cast<double>(units) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Step)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_Snapshot(benchmark::State& state) {
    const Simulation w = walking_world(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(w.snapshot());
}
BENCHMARK(BM_Snapshot)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

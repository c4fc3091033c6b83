// Stepping a world on flat ground with 500 to 20,000 units ordered in groups, once in the
// world start's crowd (denser as it grows) and once at constant crowd density. The time is the
// mean of the steady ticks: the first ticks after the orders are dense and are left out.

#include <benchmark/benchmark.h>

#include <chrono>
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

// Robots per square metre of the world start's crowd at 5,000 robots (2,500 a side within 110 m).
constexpr double SPREAD_DENSITY = 2500.0 / (3.141592653589793 * 110.0 * 110.0);
constexpr int WARM_TICKS = 10;
constexpr int STEADY_TICKS = 150;

// Each side's units laid again on a golden-angle spiral around its site, as far out as keeps
// the density of the 5,000-robot world start.
void spread_at_constant_density(Simulation& w) {
    for (uint8_t side = 0; side < 2; side++) {
        const DVec3 site = w.home_sites[side];
        const TangentBasis b = tangent_basis(site);
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < w.units.size(); i++) {
            if (w.units.faction[i] == side) ids.push_back(i);
        }
        const double radius = std::sqrt(static_cast<double>(ids.size()) / (3.141592653589793 * SPREAD_DENSITY));
        for (size_t k = 0; k < ids.size(); k++) {
            const double angle = static_cast<double>(k) * 2.399963229728653;
            const double r = radius * std::sqrt((static_cast<double>(k) + 0.5) / static_cast<double>(ids.size()));
            const DVec3 p = offset_on_sphere(site, b.east, b.north, r * std::cos(angle) / R, r * std::sin(angle) / R);
            w.units.normal[ids[k]] = p;
            w.units.prev_normal[ids[k]] = p;
        }
    }
}

// Both sides' units ordered in groups of 50 to points 400 m beyond the other side's site.
Simulation walking_world(uint64_t units, bool constant_density = false) {
    Simulation w = Simulation::create(units / 2, 31, glm::vec3(0.3f, 0.5f, 0.8f));
    if (constant_density) spread_at_constant_density(w);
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

// Steps WARM_TICKS untimed, then times each steady tick; the benchmark's time is their mean.
void step_steady(benchmark::State& state, bool constant_density) {
    const auto units = static_cast<uint64_t>(state.range(0));
    Simulation w = walking_world(units, constant_density);
    for (int k = 0; k < WARM_TICKS; k++) w.step(1.0f / 30.0f);
    for (auto _ : state) {
        const auto from = std::chrono::steady_clock::now();
        w.step(1.0f / 30.0f);
        benchmark::DoNotOptimize(w.tick);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
    }
    // The steady tick's time per unit, printed in seconds with an SI prefix ("780ns"). On a
    // busy machine the CPU column, the processor time of the steady ticks, is the steadier one.
    state.counters["per_unit"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(units),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Step(benchmark::State& state) { step_steady(state, false); }
BENCHMARK(BM_Step)
    ->Arg(500)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Iterations(STEADY_TICKS)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same at constant crowd density: the cost should grow about linearly with the units.
void BM_StepConstantDensity(benchmark::State& state) { step_steady(state, true); }
BENCHMARK(BM_StepConstantDensity)
    ->Arg(500)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Iterations(STEADY_TICKS)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Snapshot(benchmark::State& state) {
    const Simulation w = walking_world(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(w.snapshot());
}
BENCHMARK(BM_Snapshot)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

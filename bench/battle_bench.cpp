// A battle: 1000 against 1000 units at war, side 0 ordered in groups of 50 onto side 1's
// landing site while side 1 chases. Reports microseconds per tick; the world is rebuilt
// (untimed) every 900 ticks so the fight does not die out during a long run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "simulation/simulation.h"

namespace {

using namespace vesk;

Simulation battle_world() {
    Simulation w = Simulation::create(1000, 47, glm::vec3(0.3f, 0.5f, 0.8f));
    w.war = 1;
    DVec3 enemy_site(0.0);
    for (uint32_t i = 0; i < w.units.size(); i++) {
        if (w.units.faction[i] == 1) enemy_site += w.units.normal[i];
    }
    enemy_site = normalize(enemy_site);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < w.units.size(); i++) {
        if (w.units.faction[i] != 0) continue;
        ids.push_back(i);
        if (ids.size() == 50) {
            w.apply(std::vector<Command>{cmd::Select{ids, false}, cmd::Move{enemy_site}});
            ids.clear();
        }
    }
    return w;
}

void BM_Battle(benchmark::State& state) {
    Simulation w = battle_world();
    uint64_t since = 0;
    for (auto _ : state) {
        if (++since > 900) {
            state.PauseTiming();
            w = battle_world();
            since = 1;
            state.ResumeTiming();
        }
        w.step(1.0f / 30.0f);
        benchmark::DoNotOptimize(w.tick);
    }
    size_t live = 0;
    for (size_t i = 0; i < w.units.size(); i++) live += w.units.live(i) ? 1 : 0;
    state.counters["live_at_end"] = static_cast<double>(live);
    state.counters["us_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Battle)->Unit(benchmark::kMicrosecond);

}  // namespace

// One language-model observation of a crowded field: the 700 m sight test over 1,000 own and
// 1,000 enemy units, the nearest deposits and the JSON text, as the frame makes it every 15 ticks.

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include "app/remote/llm_observe.h"
#include "llm_link/observation.h"

namespace vesk {
namespace {

WorldSnapshot crowded_field(double apart_m) {
    WorldSnapshot s;
    const DVec3 home = glm::normalize(DVec3(0.2, 0.3, 0.9));
    const auto basis = tangent_basis(home);
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    for (int i = 0; i < 2000; ++i) {
        const uint8_t faction = i % 2;
        // Two armies, each spread over 1.5 km; at 1.2 km many pairs see each other, at 10 km none
        // (every enemy is tested against every own unit).
        const double east = (faction == 0 ? 0.0 : apart_m) + 1500.0 * next();
        const double north = 1500.0 * next();
        s.normal.push_back(glm::normalize(home + (east / R) * basis.east + (north / R) * basis.north));
        s.faction.push_back(faction);
        s.state.push_back(0);
    }
    for (int i = 0; i < 200; ++i) {
        Deposit d;
        d.normal = glm::normalize(home + (5000.0 * next() / R) * basis.east + (5000.0 * next() / R) * basis.north);
        d.amount = 100.0f;
        s.deposits.push_back(d);
    }
    return s;
}

void BM_LlmObservationOfTwoThousandUnits(benchmark::State& state) {
    const WorldSnapshot s = crowded_field(static_cast<double>(state.range(0)));
    size_t seen = 0;
    for (auto _ : state) {
        auto obs = app::llm_observation(s, 0, std::nullopt);
        seen = obs.units.size();
        benchmark::DoNotOptimize(llm_link::observation_json(obs));
    }
    state.counters["units_listed"] = static_cast<double>(seen);
}
BENCHMARK(BM_LlmObservationOfTwoThousandUnits)->Arg(1200)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk

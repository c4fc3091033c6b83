// The AI observation and one think of the built-in commander for a side with 5,000 units and
// 500 buildings: with the side's deposit cache warm (a held camera) and cold (a moved one).

#include <benchmark/benchmark.h>

#include <cmath>

#include "ai_commander/ai_commander.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const DVec3 HERE = normalize(DVec3(0.35, 0.25, 0.9));

DVec3 around(uint64_t i, double max_m) {
    const double angle = static_cast<double>(i) * 2.399963229728653;
    const double r = max_m * std::sqrt(static_cast<double>(i % 997) / 997.0);
    const TangentBasis b = tangent_basis(HERE);
    return offset_on_sphere(HERE, b.east, b.north, r * std::cos(angle) / R, r * std::sin(angle) / R);
}

// Side 1 with 5,000 units within 5 km and 500 buildings within 3 km of its camera, which looks
// from 14 km (about 3.2 km of ground radius); side 0 has a few of each among them.
Simulation crowded_world() {
    Simulation sim = Simulation::create(0, 9, glm::vec3(HERE));
    sim.units = UnitColumns{};
    sim.units.reserve(5200);
    for (uint64_t i = 0; i < 5200; i++) {
        UnitRecord r;
        r.normal = around(i, 5000.0);
        r.faction = i < 5000 ? 1 : 0;
        sim.units.push(r);
    }
    sim.buildings.clear();
    sim.building_damage.clear();
    for (uint64_t i = 0; i < 520; i++) {
        const BuildingKind kind = ALL_BUILDING_KINDS[i % ALL_BUILDING_KINDS.size()];
        Building b = Building::create(kind, around(i * 7 + 3, 3000.0), DVec3(0, 0, 1), BuildingState::operational());
        b.faction = i < 500 ? 1 : 0;
        sim.buildings.push_back(b);
        sim.building_damage.push_back(0.0f);
    }
    sim.refresh_derived();
    AiLookCamera& cam = sim.ai_cameras[1];
    cam.focus = cam.target = HERE;
    cam.altitude_m = cam.target_altitude_m = 14000.0;
    cam.settled_since_tick = 0;
    return sim;
}

void BM_AiScreenAndThinkWarm(benchmark::State& state) {
    Simulation sim = crowded_world();
    AiCommander commander = AiCommander::create(5, HERE, false);
    for (int i = 0; i < 100; i++) sim.ai_screen(1);  // deposits generated and their cells scored
    size_t commands = 0;
    for (auto _ : state) {
        sim.tick += 10;
        const AiWorldView view = sim.ai_screen(1);
        commands += commander.tick(view).size();
        benchmark::DoNotOptimize(view.units.data());
    }
    state.counters["units_seen"] = static_cast<double>(sim.ai_screen(1).units.size());
    state.counters["remembered_units"] = static_cast<double>(commander.seen_units.size());
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_AiScreenAndThinkWarm)->Unit(benchmark::kMicrosecond);

void BM_AiScreenColdDepositCache(benchmark::State& state) {
    Simulation sim = crowded_world();
    for (auto _ : state) {
        sim.ai_deposit_caches[1] = AiDepositCache{};
        sim.buildability_cache.clear();
        const AiWorldView view = sim.ai_screen(1);
        benchmark::DoNotOptimize(view.deposits.data());
    }
}
BENCHMARK(BM_AiScreenColdDepositCache)->Unit(benchmark::kMicrosecond);

}  // namespace
